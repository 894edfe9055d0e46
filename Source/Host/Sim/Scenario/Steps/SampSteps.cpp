// Steps of samp.dll: its net game object, chat input, dialogs, players and
// name tags, and the SAMPFUNCS plug-in beside it.
#include "Host/Public/SampfuncsDescriptors.h"
#include "Host/Sim/Scenario/Steps/StepRow.h"
#include "Host/Sim/Scenario/Steps/StepValues.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/FakeNametags.h"
#include "Host/Sim/World/FakePlayerPool.h"
#include "Host/Sim/World/FakeSamp.h"
#include "Host/Sim/World/FakeSampInput.h"
#include "Host/Sim/World/FakeSampfuncs.h"
#include "Host/Sim/World/WideText.h"

#include <fmt/format.h>

#include <limits>
#include <optional>

namespace host::sim
{
    namespace
    {
        void RunNetGame(const bool& exists, const StepContext&)
        {
            // Like the two runners below, this only sets state on a fake object and records
            // nothing itself.
            FakeSamp::Instance().SetNetGame(exists);
        }

        void RunInputOpen(const bool& open, const StepContext&)
        {
            FakeSampInput::Instance().SetInputOpen(open);
        }

        void RunDialogOpen(const bool& open, const StepContext&)
        {
            FakeSamp::Instance().SetDialogOpen(open);
        }

        // Ids run from 0 to kMaxPlayers - 1 inclusive; this bound is shared by "players" and
        // "draw_nametags".
        constexpr std::int64_t kHighestPlayerId = FakePlayerPool::kMaxPlayers - 1;

        std::uint16_t PlayerId(const nlohmann::json& value, std::string_view step)
        {
            // The range check keeps the value within kMaxPlayers - 1, so the cast to 16 bits keeps
            // it as long as kMaxPlayers fits that type.
            return static_cast<std::uint16_t>(step_values::Whole(
                value, 0, kHighestPlayerId, step, fmt::format(R"(an "id" from 0 to {})", kHighestPlayerId)));
        }

        // An absent field gives 0. A present field must be a whole number within the 32-bit signed
        // range, so 2147483648 is rejected rather than wrapped.
        std::int32_t Int32Field(const nlohmann::json& player, const char* field, std::string_view step)
        {
            if (!player.contains(field))
            {
                return 0;
            }
            return static_cast<std::int32_t>(step_values::Whole(
                player[field], std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), step,
                fmt::format("a {:?} that is a 32-bit signed number", field)));
        }

        // "id" and "name" are required; "score", "ping" and "colour" are optional. "position" is
        // allowed here but is read only by CheckPlayers, for remote players.
        SampPlayer CheckPlayer(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& player = step_values::Fields(value, {"id", "name"}, step);
            step_values::OnlyFields(player, {"id", "name", "score", "ping", "colour", "position"}, step);
            SampPlayer checked;
            checked.id = PlayerId(player["id"], step);
            checked.name = step_values::Text(player["name"], step);
            checked.score = Int32Field(player, "score", step);
            checked.ping = Int32Field(player, "ping", step);
            // An absent colour keeps whatever SampPlayer's default initialiser gave the field.
            checked.colour = step_values::OptionalNumber32(player, "colour", step).value_or(checked.colour);
            return checked;
        }

        // The checked argument of "players"; positions are kept apart from the players so that
        // RunPlayers can apply them last.
        struct Players
        {
            std::vector<SampPlayer> remote;
            // Where remote players' peds stand, by id.
            std::vector<std::pair<std::uint16_t, game::Vector3>> positions;
            std::optional<SampPlayer> local;
        };

        Players CheckPlayers(const nlohmann::json& value, std::string_view step)
        {
            // At least one of "players" and "local" must be present: {} is rejected, and both may
            // be given together.
            if (!value.is_object() || (!value.contains("players") && !value.contains("local")))
            {
                throw StepValueError(fmt::format(R"({:?} takes {{"players": [...], "local": {{...}}}})", step));
            }
            step_values::OnlyFields(value, {"players", "local"}, step);
            Players players;
            if (value.contains("players"))
            {
                if (!value["players"].is_array())
                {
                    throw StepValueError(fmt::format(R"({:?} field "players" must be a list of players)", step));
                }
                for (const nlohmann::json& player : value["players"])
                {
                    players.remote.push_back(CheckPlayer(player, step));
                    // Read after the push so that back().id is this player's checked id.
                    if (const auto position = step_values::OptionalPoint(player, "position", step))
                    {
                        players.positions.emplace_back(players.remote.back().id, *position);
                    }
                }
            }
            if (value.contains("local"))
            {
                players.local = CheckPlayer(value["local"], step);
            }
            return players;
        }

        // Sets the local player first, then every remote player, and applies positions only after
        // all the remote players in the step are set.
        void RunPlayers(const Players& players, const StepContext&)
        {
            FakePlayerPool& pool = FakePlayerPool::Instance();
            if (players.local)
            {
                pool.SetLocal(*players.local);
            }
            for (const SampPlayer& player : players.remote)
            {
                // Entries are set in list order, so an id repeated within one step is set once per
                // entry.
                pool.SetRemote(player);
            }
            for (const auto& [id, position] : players.positions)
            {
                pool.SetRemotePosition(id, position);
            }
        }

        std::vector<std::uint16_t> CheckNametags(const nlohmann::json& value, std::string_view step)
        {
            // Builds the error lazily so both throw sites share one message.
            const auto fails = [&] {
                return StepValueError(
                    fmt::format("{:?} takes a list of player ids from 0 to {}", step, kHighestPlayerId));
            };
            if (!value.is_array())
            {
                throw fails();
            }
            std::vector<std::uint16_t> ids;
            // An empty list passes and draws nothing; duplicate ids are kept, and the list order
            // is the drawing order.
            for (const nlohmann::json& id : value)
            {
                if (!id.is_number_integer() || id.get<std::int64_t>() < 0 || id.get<std::int64_t>() > kHighestPlayerId)
                {
                    throw fails();
                }
                // Safe to read as 16 bits because the range was checked just above.
                ids.push_back(id.get<std::uint16_t>());
            }
            return ids;
        }

        void RunNametags(const std::vector<std::uint16_t>& ids, const StepContext&)
        {
            FakeNametags::Instance().Draw(ids);
        }

        bool CheckModule(const nlohmann::json& value, std::string_view step)
        {
            // The only accepted value is the module name converted to UTF-8. The returned true
            // carries no information; RunLoadModule ignores it.
            const std::string moduleName = ToUtf8(sampfuncs::kModuleName);
            if (!value.is_string() || value.get<std::string>() != moduleName)
            {
                throw StepValueError(fmt::format("{:?} takes {:?}", step, moduleName));
            }
            return true;
        }

        void RunLoadModule(const bool&, const StepContext&)
        {
            // Per the row's help, a repeated load does nothing, so this step can run more than
            // once.
            FakeSampfuncs::Instance().Load();
        }

        void RunSampfuncsConsole(const bool& open, const StepContext&)
        {
            // The state is set before it is recorded, so the trace shows the value the export will
            // now answer.
            FakeSampfuncs::Instance().SetConsoleOpen(open);
            trace::Record({{"type", "sampfuncs_console"}, {"open", open}});
        }
    }

    std::vector<StepRow> SampStepRows()
    {
        // Rows with an empty trace-type list, such as "players", have runners that record nothing
        // themselves.
        return {
            MakeStepRow("net_game", &step_values::Flag, &RunNetGame,
                        {{"true|false"},
                         "SA:MP creates its net game object, or the pointer goes null again; the first time, the "
                         "net game creates its `RakClientInterface` (through the factory) and its pools, and SA:MP "
                         "sends its join request (RPC 25)",
                         {"net_game", "sent_rpc"}}),
            MakeStepRow("samp_input_open", &step_values::Flag, &RunInputOpen,
                        {{"true|false"},
                         "SA:MP's chat input is open (`pCmdWindow` + 0x14E0, and the byte + 19 of its dialog), as "
                         "SA:MP's open and close functions leave it, without calling them",
                         {"samp_input_open"}}),
            MakeStepRow("samp_dialog_open", &step_values::Flag, &RunDialogOpen,
                        {{"true|false"}, "a SA:MP dialog is shown (`pDialog` + 0x28)", {"samp_dialog_open"}}),
            MakeStepRow(
                "players", &CheckPlayers, &RunPlayers,
                {{R"({"players": [{"id": I, "name": "...", "score": S, "ping": P, "colour": C, "position": [x, y, z]}], "local": {...}})"},
                 fmt::format("SA:MP's player pool holds these remote players (ids from 0 to {}) and this local "
                             "player: names in the ANSI code page, `score` and `ping` default to 0, `colour` "
                             "(0xRRGGBBAA, what SA:MP's colour functions answer) to 0xFFFFFFFF; a remote player "
                             "with a `position` has a ped in the game standing there (SA:MP's ped object and the "
                             "game's ped); a player given again is updated; needs the net game",
                             kHighestPlayerId),
                 {}}),
            MakeStepRow("draw_nametags", &CheckNametags, &RunNametags,
                        {{"[ids]"},
                         "SA:MP draws the name tags of these remote players, in this order: EDI holds the id (over "
                         "other high bits) at the id instruction, then the tag text call site draws the name in the "
                         "player's colour, alpha first",
                         {"samp_draw_text"}}),
            MakeStepRow(
                "load_module", &CheckModule, &RunLoadModule,
                {{R"("SAMPFUNCS.asi")"},
                 "the SAMPFUNCS plug-in is loaded: the module and its export `?isConsoleOpened@SAMPFUNCS@@QAE_NXZ` "
                 "can be found (once; loading it again does nothing)",
                 {"module_loaded"}}),
            MakeStepRow(
                "sampfuncs_console", &step_values::Flag, &RunSampfuncsConsole,
                {{"true|false"}, "the SAMPFUNCS console is open: what its export answers", {"sampfuncs_console"}}),
        };
    }
}
