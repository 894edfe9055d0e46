// Steps on the game's models: what it holds for a model id, what it answers
// about a vehicle model, and models the game adds to its stores.
#include "Host/Sim/Scenario/Steps/StepRow.h"
#include "Host/Sim/Scenario/Steps/StepValues.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Sim/World/FakeModelStores.h"
#include "Host/Sim/World/FakeModels.h"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace host::sim
{
    namespace
    {
        // Model ids run from 0 to 19999, which gives 20000 ids. The upper bound for "count" is
        // derived from this.
        constexpr std::int64_t kLastModelId = 19999;

        // The range check makes the cast to int32 exact.
        std::int32_t CheckModelId(const nlohmann::json& value, std::string_view step)
        {
            return static_cast<std::int32_t>(step_values::Whole(
                value, 0, kLastModelId, step, fmt::format("a model id from 0 to {}", kLastModelId)));
        }

        // The whole record, its type included, comes from Describe.
        void RunModelInfo(const std::int32_t& id, const StepContext&)
        {
            trace::Record(FakeModels::Instance().Describe(id));
        }

        // Ids are at most 19999, so the cast to int16 keeps the value.
        void RunSiren(const std::int32_t& model, const StepContext&)
        {
            const bool siren = FakeModels::Instance().VehicleHasSiren(static_cast<std::int16_t>(model));
            trace::Record({{"type", "siren"}, {"model", model}, {"siren", siren}});
        }

        // store is an index into game::stores::kModelStores, as returned by FakeModelStores::Find.
        struct ModelsToAdd
        {
            std::size_t store = 0;
            std::uint32_t count = 0;
        };

        // Lists every store name in quotes, separated by commas. The list is used both in the
        // error for an unknown store and in the step's help, so the two stay in step with
        // kModelStores.
        std::string StoreNames()
        {
            std::string names;
            for (const game::stores::ModelStore& store : game::stores::kModelStores)
            {
                names += fmt::format("{}{:?}", names.empty() ? "" : ", ", store.name);
            }
            return names;
        }

        // The object may hold only "store" and "count". An unknown store name gets an error that
        // lists the valid names. count runs from 1 to 20000, one for each possible id.
        ModelsToAdd CheckAddModels(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& add = step_values::Fields(value, {"store", "count"}, step);
            step_values::OnlyFields(add, {"store", "count"}, step);
            const std::optional<std::size_t> store = FakeModelStores::Find(step_values::Text(add["store"], step));
            if (!store)
            {
                throw StepValueError(fmt::format("{:?} field \"store\" must be one of {}", step, StoreNames()));
            }
            const auto count = static_cast<std::uint32_t>(
                step_values::Whole(add["count"], 1, kLastModelId + 1, step,
                                   fmt::format("a \"count\" from 1 to {}", kLastModelId + 1)));
            return {*store, count};
        }

        // The lowest ids the model table has no entry for, each added through
        // the store's hooked call, as the game's readers add theirs.
        void RunAddModels(const ModelsToAdd& add, const StepContext&)
        {
            // Scans upward from id 0 and stops once count free ids are found or the table ends.
            // The ids are therefore ascending, and they are the lowest free ones.
            std::vector<std::int32_t> ids;
            for (std::uint32_t id = 0; id < game::data::kModelInfoPointers.count && ids.size() < add.count; ++id)
            {
                if (game::data::kModelInfoPointers.Read(id) == 0)
                {
                    ids.push_back(static_cast<std::int32_t>(id));
                }
            }
            // When there are too few free ids, this throws before anything is added, so the stores
            // are left as they were.
            if (ids.size() < add.count)
            {
                throw std::runtime_error(fmt::format("the model table has {} free ids, fewer than the {} to add",
                                                     ids.size(), add.count));
            }
            // Models are added one at a time in ascending order, each through the store's hooked
            // call.
            for (const std::int32_t id : ids)
            {
                FakeModelStores::Instance().AddThroughCall(add.store, id);
            }
            // ids holds at least one element here, because count is at least 1 and the check above
            // passed. front() and back() are the lowest and highest ids added.
            trace::Record({{"type", "models_added"},
                           {"store", game::stores::kModelStores[add.store].name},
                           {"count", add.count},
                           {"first_id", ids.front()},
                           {"last_id", ids.back()}});
        }
    }

    // model_info and siren share one id parser, so both accept 0 to 19999.
    std::vector<StepRow> ModelStepRows()
    {
        return {
            MakeStepRow("model_info", &CheckModelId, &RunModelInfo,
                        {{"ID"},
                         "what the game holds for model ID: whether its model table has an entry, and then its "
                         "kind (the store it was made in), the store that holds it now, name key, name, texture "
                         "dictionary, for peds every attribute of the ped line, for vehicles the colour sets, the "
                         "tuning components and the handling id",
                         {"model_info"}}),
            MakeStepRow("siren", &CheckModelId, &RunSiren,
                        {{"MODEL"},
                         "the game's siren question (0x6D8470) for a vehicle of model MODEL, through whatever "
                         "the client made of it",
                         {"siren"}}),
            MakeStepRow("add_models", &CheckAddModels, &RunAddModels,
                        {{R"({"store": NAME, "count": N})"},
                         fmt::format("the game adds N models (1 to {}) to the store NAME ({}) through the "
                                     "store's first hooked call, with the lowest model ids its model table has no "
                                     "entry for; each move of the store that the game's add function finds is a "
                                     "`store_resized` record",
                                     kLastModelId + 1, StoreNames()),
                         {"models_added", "store_resized"}}),
        };
    }
}
