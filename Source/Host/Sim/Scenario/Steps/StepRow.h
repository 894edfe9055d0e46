#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// One kind of scenario step: its name, the check that turns a JSON value into
// what its run needs, the run, and what the documentation says about it.
//
//     MakeStepRow("frames", &FrameCount, &RunFrames,
//                 {{"N"}, "the game's frame routine runs N times", {"frames"}});
//
// The check runs once, before the process starts; the run gets the checked
// value and never looks at JSON again.
namespace host::sim
{
    struct ClientGlue;

    // What a step's run may reach.
    struct StepContext
    {
        const ClientGlue& glue;
    };

    // A checked step, ready to run.
    using StepRun = std::function<void(const StepContext& context)>;

    // A value that does not fit its step; the text says what the step takes,
    // without the step's position (the scenario reader adds it).
    class StepValueError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    struct StepDoc
    {
        // The value's shapes, as they are written in a scenario ("N", "true|false").
        std::vector<std::string_view> values;
        // What happens in the simulated process.
        std::string does;
        // The types of the trace records the step writes in the simulated
        // process (others may follow from what the system does in turn).
        std::vector<std::string_view> records;
    };

    struct StepRow
    {
        std::string_view name;
        StepDoc doc;
        // Checks a value (throws StepValueError) and binds it to the run.
        std::function<StepRun(const nlohmann::json& value)> prepare;
    };

    // Builds a row from a check, `Value check(const json& value, std::string_view name)`,
    // and a run, `void run(const Value& value, const StepContext& context)`.
    template <typename Check, typename Run>
    StepRow MakeStepRow(std::string_view name, Check check, Run run, StepDoc doc)
    {
        using Value = std::decay_t<std::invoke_result_t<Check, const nlohmann::json&, std::string_view>>;
        return StepRow{name, std::move(doc), [name, check, run](const nlohmann::json& value) -> StepRun {
                           return [checked = Value(check(value, name)), run](const StepContext& context) {
                               run(checked, context);
                           };
                       }};
    }

    // The rows of each area of the simulated process.
    std::vector<StepRow> GameStepRows();
    std::vector<StepRow> WorldStepRows();
    std::vector<StepRow> RenderStepRows();
    std::vector<StepRow> SampStepRows();
    std::vector<StepRow> SampChatStepRows();
    std::vector<StepRow> ServerStepRows();
    std::vector<StepRow> InputStepRows();
    std::vector<StepRow> BrowserStepRows();
    std::vector<StepRow> TaskStepRows();
    std::vector<StepRow> ProcessStepRows();
    std::vector<StepRow> MemoryStepRows();
    std::vector<StepRow> CrashStepRows();
    std::vector<StepRow> VoiceStepRows();
    std::vector<StepRow> ModelStepRows();
    std::vector<StepRow> HandlingStepRows();
    std::vector<StepRow> PatchStepRows();
}
