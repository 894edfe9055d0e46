// Steps on the game's models: what it holds for a model id, and what it
// answers about a vehicle model.
#include "Host/Sim/Scenario/Steps/StepRow.h"
#include "Host/Sim/Scenario/Steps/StepValues.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/FakeModels.h"

#include <fmt/format.h>

namespace host::sim
{
    namespace
    {
        constexpr std::int64_t kLastModelId = 19999;

        std::int32_t CheckModelId(const nlohmann::json& value, std::string_view step)
        {
            return static_cast<std::int32_t>(step_values::Whole(
                value, 0, kLastModelId, step, fmt::format("a model id from 0 to {}", kLastModelId)));
        }

        void RunModelInfo(const std::int32_t& id, const StepContext&)
        {
            trace::Record(FakeModels::Instance().Describe(id));
        }

        void RunSiren(const std::int32_t& model, const StepContext&)
        {
            const bool siren = FakeModels::Instance().VehicleHasSiren(static_cast<std::int16_t>(model));
            trace::Record({{"type", "siren"}, {"model", model}, {"siren", siren}});
        }
    }

    std::vector<StepRow> ModelStepRows()
    {
        return {
            MakeStepRow("model_info", &CheckModelId, &RunModelInfo,
                        {{"ID"},
                         "what the game holds for model ID: whether its model table has an entry, and then its "
                         "kind (atomic, vehicle, ped), name key, name, texture dictionary, for peds every "
                         "attribute of the ped line, for vehicles the colour sets and the tuning components",
                         {"model_info"}}),
            MakeStepRow("siren", &CheckModelId, &RunSiren,
                        {{"MODEL"},
                         "the game's siren question (0x6D8470) for a vehicle of model MODEL, through whatever "
                         "the client made of it",
                         {"siren"}}),
        };
    }
}
