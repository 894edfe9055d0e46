// Steps on the game's vehicle handling: its questions by handling name and
// id.
#include "Host/Sim/Scenario/Steps/StepRow.h"
#include "Host/Sim/Scenario/Steps/StepValues.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/FakeHandling.h"

#include <fmt/format.h>

namespace host::sim
{
    namespace
    {
        // Handling ids are limited to 16 bits. The id parser's range and its error text both come
        // from this constant.
        constexpr std::int64_t kLastHandlingId = 0xFFFF;

        // Requires an object whose only field is "name", holding text. An extra field or a missing
        // name is rejected before the step runs.
        std::string CheckHandlingName(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& object = step_values::Fields(value, {"name"}, step);
            step_values::OnlyFields(object, {"name"}, step);
            return step_values::Text(object["name"], step);
        }

        // Records whatever FindHandlingId answers for the name. This function does not check
        // whether the name was found.
        void RunHandlingId(const std::string& name, const StepContext&)
        {
            trace::Record(
                {{"type", "handling_id"}, {"name", name}, {"id", FakeHandling::Instance().FindHandlingId(name)}});
        }

        // Same shape as CheckHandlingName, but with an "id" field. Its range of 0 to 0xFFFF makes
        // the cast to uint32 exact.
        std::uint32_t CheckHandlingId(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& object = step_values::Fields(value, {"id"}, step);
            step_values::OnlyFields(object, {"id"}, step);
            return static_cast<std::uint32_t>(step_values::Whole(
                object["id"], 0, kLastHandlingId, step, fmt::format("an \"id\" from 0 to {}", kLastHandlingId)));
        }

        // Both drive-type answers come from the same handling instance and go into one record, so
        // front and rear are reported for the same id.
        void RunDriveType(const std::uint32_t& id, const StepContext&)
        {
            const FakeHandling& handling = FakeHandling::Instance();
            trace::Record({{"type", "drive_type"},
                           {"id", id},
                           {"front", handling.FrontWheelsDrive(id)},
                           {"rear", handling.RearWheelsDrive(id)}});
        }
    }

    // Both rows take a one-field object. The parser's field name matches the placeholder shown in
    // the help.
    std::vector<StepRow> HandlingStepRows()
    {
        return {
            MakeStepRow("handling_id", &CheckHandlingName, &RunHandlingId,
                        {{"{\"name\": NAME}"},
                         "the game's lookup of a handling name (0x6F4FD0) on the manager its code holds",
                         {"handling_id"}}),
            MakeStepRow("drive_type", &CheckHandlingId, &RunDriveType,
                        {{"{\"id\": ID}"},
                         "the game's two drive-type questions (0x6A0480: do the front wheels drive, 0x6A04B0: do "
                         "the rear wheels) for handling id ID",
                         {"drive_type"}}),
        };
    }
}
