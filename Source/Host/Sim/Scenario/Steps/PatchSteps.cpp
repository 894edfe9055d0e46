// Steps on the parts of the game the patches manager changes: its kill
// registry, its read of a train track file, and the instructions the client
// hooks at register level.
#include "Host/Public/Hooks.h"
#include "Host/Sim/Scenario/Steps/StepRow.h"
#include "Host/Sim/Scenario/Steps/StepValues.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/SimHooks.h"
#include "Host/Sim/World/FakeKills.h"
#include "Host/Sim/World/FakeTrackFile.h"

#include <fmt/format.h>

#include <string>

namespace host::sim
{
    namespace
    {
        // Inclusive upper bound for a kill's "model": with step_values::Whole, 19999 passes and
        // 20000 is rejected when the step is checked, so RunKill never passes the registry a
        // larger model.
        constexpr std::int64_t kLastModelId = 19999;
        // Inclusive limit on the track file text, measured in bytes of the UTF-8 string: a text of
        // exactly 0x10000 (65536) bytes passes, and 65537 bytes are rejected.
        constexpr std::size_t kLongestTrackFile = 0x10000;

        // Reads the "player" field of an object whose fields have already been checked; Whole
        // accepts only 0 or 1, so the cast to 32 bits cannot lose anything.
        std::uint32_t CheckPlayer(const nlohmann::json& object, std::string_view step)
        {
            return static_cast<std::uint32_t>(
                step_values::Whole(object["player"], 0, 1, step, "a \"player\" of 0 or 1"));
        }

        // The checked argument of "register_kill", built by CheckKill and handed to RunKill.
        struct Kill
        {
            std::uint32_t model = 0;
            std::uint32_t player = 0;
        };

        // Fields requires both keys and OnlyFields rejects any other key, so {"model": 5} and
        // {"model": 5, "player": 1, "x": 0} both fail before the run starts.
        Kill CheckKill(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& kill = step_values::Fields(value, {"model", "player"}, step);
            step_values::OnlyFields(kill, {"model", "player"}, step);
            return {static_cast<std::uint32_t>(step_values::Whole(kill["model"], 0, kLastModelId, step,
                                                                  fmt::format("a \"model\" from 0 to {}", kLastModelId))),
                    CheckPlayer(kill, step)};
        }

        // Records nothing in the trace; the kill shows only through a later "kills" step.
        void RunKill(const Kill& kill, const StepContext&)
        {
            FakeKills::Instance().RegisterKill(kill.model, kill.player);
        }

        // The step's whole value reduces to the player index, which is the only argument RunKills
        // needs.
        std::uint32_t CheckKills(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& kills = step_values::Fields(value, {"player"}, step);
            step_values::OnlyFields(kills, {"player"}, step);
            return CheckPlayer(kills, step);
        }

        // The total is read when the step runs, so it counts every "register_kill" step that ran
        // before it in the scenario.
        void RunKills(const std::uint32_t& player, const StepContext&)
        {
            trace::Record({{"type", "kills"}, {"player", player}, {"total", FakeKills::Instance().TotalKills(player)}});
        }

        // The size limit is checked after step_values::Text has accepted the value, so a non-text
        // value fails with Text's message rather than this one.
        std::string CheckTrackFile(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& file = step_values::Fields(value, {"text"}, step);
            step_values::OnlyFields(file, {"text"}, step);
            std::string text = step_values::Text(file["text"], step);
            if (text.size() > kLongestTrackFile)
            {
                throw StepValueError(fmt::format("\"{}\" takes a \"text\" of at most {} bytes", step, kLongestTrackFile));
            }
            return text;
        }

        void RunTrackFile(const std::string& text, const StepContext&)
        {
            // The trace holds how much the game read ("read") and the buffer's bytes as hex, as
            // FakeTrackFile returned them.
            const FakeTrackFile::Read read = FakeTrackFile::Instance().ReadTrackFile(text);
            trace::Record({{"type", "track_file"}, {"read", read.count}, {"bytes", trace::Hex(read.bytes)}});
        }

        // The registers are value-initialised, so every register the step does not name starts at
        // 0.
        struct HookPoint
        {
            GameAddress address = 0;
            hooks::Registers registers{};
        };

        // The order must match the pointer array in RegisterField, because index i names the same
        // register in both. Because the trace uses ordered_json, this order is also the key order
        // of the recorded registers.
        constexpr const char* kRegisterNames[] = {"edi", "esi", "ebp", "esp", "ebx", "edx", "ecx", "eax"};

        // The index must be below 8; it is not checked here, and both callers stay in range by
        // looping over std::size(kRegisterNames).
        std::uint32_t* RegisterField(hooks::Registers& registers, std::size_t index)
        {
            std::uint32_t* fields[] = {&registers.edi, &registers.esi, &registers.ebp, &registers.esp,
                                       &registers.ebx, &registers.edx, &registers.ecx, &registers.eax};
            return fields[index];
        }

        // "address" is required and "registers" is optional. Each register present is parsed with
        // Number32 and stored through RegisterField by its index in kRegisterNames.
        HookPoint CheckHookPoint(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& point = step_values::Fields(value, {"address"}, step);
            step_values::OnlyFields(point, {"address", "registers"}, step);
            HookPoint checked{step_values::Number32(point, "address", step), {}};
            // Without "registers" the hook point runs with all eight registers at 0.
            if (!point.contains("registers"))
            {
                return checked;
            }
            const nlohmann::json& registers = point["registers"];
            if (!registers.is_object())
            {
                throw StepValueError(fmt::format("\"{}\" takes \"registers\" as an object", step));
            }
            // Names outside the eight, such as "eip", are rejected here before any value is read.
            step_values::OnlyFields(registers, {"edi", "esi", "ebp", "esp", "ebx", "edx", "ecx", "eax"}, step);
            for (std::size_t i = 0; i < std::size(kRegisterNames); ++i)
            {
                if (registers.contains(kRegisterNames[i]))
                {
                    *RegisterField(checked.registers, i) = step_values::Number32(registers, kRegisterNames[i], step);
                }
            }
            return checked;
        }

        void RunHookPoint(const HookPoint& point, const StepContext&)
        {
            // Works on a copy because the checked value is const and the hook may change the
            // registers; the copy then holds what the hook left.
            hooks::Registers registers = point.registers;
            PassRegisterHookPoint(point.address, registers);
            // All eight registers are recorded, whether or not the step named them, in
            // kRegisterNames order.
            nlohmann::ordered_json after = nlohmann::ordered_json::object();
            for (std::size_t i = 0; i < std::size(kRegisterNames); ++i)
            {
                after[kRegisterNames[i]] = *RegisterField(registers, i);
            }
            trace::Record({{"type", "hook_point"}, {"address", point.address}, {"registers", after}});
        }
    }

    // Each row pairs a step name with its checker and its runner, followed by help. The help holds
    // the accepted forms, a description, and the trace record types the step is listed with. For
    // example, "kills" is listed with the "kills" type that RunKills records. "register_kill"
    // lists none, because RunKill records nothing.
    std::vector<StepRow> PatchStepRows()
    {
        return {
            MakeStepRow("register_kill", &CheckKill, &RunKill,
                        {{R"({"model": ID, "player": P})"},
                         "the game counts a kill of model ID by player P (0 or 1) in the kill registry its code "
                         "names, as far as the row count its code holds (a model past it is an error of the run: "
                         "the game would write past its table)",
                         {}}),
            MakeStepRow("kills", &CheckKills, &RunKills,
                        {{R"({"player": P})"},
                         "the game's count of player P's kills over all models (0x43D6E0), through whatever the "
                         "client made of it",
                         {"kills"}}),
            MakeStepRow("read_track_file", &CheckTrackFile, &RunTrackFile,
                        {{R"({"text": T})"},
                         "the game reads a train track file holding the text T into a buffer 16 bytes larger, "
                         "filled with 0xCD, through its call at 0x6F5616",
                         {"track_file"}}),
            MakeStepRow("hook_point", &CheckHookPoint, &RunHookPoint,
                        {{R"({"address": A, "registers": {"ecx": N, ...}})"},
                         "the game's code reaches the instruction at A with these registers (those not named are "
                         "0): a register-level hook the client placed there runs and may change them",
                         {"hook_point"}}),
        };
    }
}
