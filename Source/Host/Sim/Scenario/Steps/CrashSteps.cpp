// Steps that make the process fail: faults of game code and the system's own
// crash paths.
#include "Host/Sim/Scenario/Runner.h"
#include "Host/Sim/Scenario/Steps/StepRow.h"
#include "Host/Sim/Scenario/Steps/StepValues.h"
#include "Host/Sim/World/Faults.h"
#include "Shared/Public/MsvcThrow.h"

#include <fmt/format.h>

#include <thread>

namespace host::sim
{
    namespace
    {
        // The address a "throw_cpp" step uses when its value gives none.
        constexpr GameAddress kDefaultThrowAddress = 0x401000;

        // The checked value of a "raise" step.
        struct Fault
        {
            seh::ExceptionRecord record;
            // On another thread, where nothing but the unhandled filter stands.
            bool otherThread = false;
        };

        // Reads the optional "thread" field, limited to "game" or "other" and "game" when left
        // out; only "other" gives true.
        bool OnOtherThread(const nlohmann::json& value, std::string_view step)
        {
            return step_values::Choice(value, "thread", {"game", "other"}, "game", step) == "other";
        }

        // "code" and "address" are required 32-bit numbers; "parameters" goes through Numbers32,
        // and the step's help gives it a default of no parameters. No OnlyFields check is made
        // here.
        Fault CheckRaise(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& raise = step_values::Fields(value, {"code", "address"}, step);
            Fault fault;
            fault.record.code = step_values::Number32(raise, "code", step);
            fault.record.address = step_values::Number32(raise, "address", step);
            fault.record.parameters = step_values::Numbers32(raise, "parameters", step);
            fault.otherThread = OnOtherThread(raise, step);
            return fault;
        }

        // The checked value of a "throw_cpp" step: the catchable type names, the text what()
        // returns, where the throw happens, and on which thread.
        struct CppThrow
        {
            std::vector<std::string> types;
            std::string what;
            GameAddress address = kDefaultThrowAddress;
            bool otherThread = false;
        };

        // "types" and "what" are required; "what" must be a JSON string, and "address" falls back
        // to kDefaultThrowAddress.
        CppThrow CheckThrowCpp(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& thrown = step_values::Fields(value, {"types", "what"}, step);
            if (!thrown["what"].is_string())
            {
                throw StepValueError(fmt::format("{:?} field \"what\" must be a text", step));
            }
            return {step_values::Texts(thrown, "types", step), thrown["what"].get<std::string>(),
                    step_values::OptionalNumber32(thrown, "address", step).value_or(kDefaultThrowAddress),
                    OnOtherThread(thrown, step)};
        }

        // Game code at the record's address faults, on the game thread or on
        // another one.
        void RaiseInGame(const seh::ExceptionRecord& record, bool otherThread)
        {
            // The context's instruction pointer is the fault address, so the faulting code appears
            // to be where the record says.
            seh::ExceptionPointers pointers;
            pointers.record = record;
            pointers.context.eip = record.address;
            // The stack and frame pointers get fixed values, the same on every run.
            pointers.context.esp = 0x0019FF40;
            pointers.context.ebp = 0x0019FF88;
            // On the game thread, Raise runs on the caller's thread, so whatever handlers stand on
            // that thread see the fault.
            if (!otherThread)
            {
                Raise(pointers);
                return;
            }
            // Nothing on that thread guards it: the unhandled filter decides.
            std::thread thread([pointers] {
                try
                {
                    Raise(pointers);
                }
                catch (const StructuredException& exception)
                {
                    Unhandled(exception.Pointers());
                }
            });
            // Joining ensures the step ends only after the other thread's fault has been handled,
            // so the next step cannot overlap it.
            thread.join();
        }

        void RunRaise(const Fault& fault, const StepContext&)
        {
            RaiseInGame(fault.record, fault.otherThread);
        }

        // Lays out the thrown object first, then raises a fault whose parameters describe it.
        void RunThrowCpp(const CppThrow& thrown, const StepContext&)
        {
            // The object lives in game memory, laid out when the game throws it.
            const msvc::ThrownObject object = msvc::LayOutThrow({thrown.types, thrown.what, {}});
            // The record's code is seh::kMsvcCppException and its parameters come from the
            // laid-out object.
            RaiseInGame({seh::kMsvcCppException, 0, thrown.address, object.Parameters()}, thrown.otherThread);
        }

        // The system's own crash paths take their value as it is written.
        nlohmann::json AnyValue(const nlohmann::json& value, std::string_view)
        {
            // No check at all: whatever JSON the step was given is passed on.
            return value;
        }

        // Like SystemBrowserRow: each row sends its checked value to the client, which runs the
        // crash path named by the step.
        template <typename Check>
        StepRow SystemCrashRow(std::string_view name, Check check, std::string_view value, std::string does)
        {
            return MakeStepRow(
                name, check,
                [name](const auto& checked, const StepContext& context) {
                    // Wrapped in nlohmann::json because a check may return something other than
                    // JSON, such as the text that step_values::Text yields.
                    context.glue.clientStep(std::string(name), nlohmann::json(checked));
                },
                {{value}, std::move(does), {}});
        }
    }

    // The table of crash steps: two that make game code fault here, and four whose value only
    // names which of the system's own crash paths the client takes.
    std::vector<StepRow> CrashStepRows()
    {
        return {
            MakeStepRow("raise", &CheckRaise, &RunRaise,
                        {{R"({"code": C, "address": A, "parameters": [...], "thread": "game"|"other"})"},
                         "game code faults with a structured exception (`parameters` default to none); on "
                         "`\"other\"` (default `\"game\"`) it happens on another thread, where only the "
                         "unhandled-exception filter sees it",
                         {}}),
            MakeStepRow("throw_cpp", &CheckThrowCpp, &RunThrowCpp,
                        {{R"({"types": [".?AV...@@", ...], "what": "text", "address": A, "thread": "game"|"other"})"},
                         "game code at A (default 0x401000) throws a C++ object the way the Microsoft runtime does "
                         "(0xE06D7363), with those catchable types and `what()`",
                         {}}),
            SystemCrashRow("manual_crash", &step_values::Text, R"("reason")", "a subsystem raises the manual crash"),
            SystemCrashRow("failed_assertion", &step_values::Text, R"("expression")",
                           "a failed assertion of the system"),
            SystemCrashRow("unreachable", &AnyValue, "true", "the system reaches code marked unreachable"),
            SystemCrashRow("imgui_assert", &AnyValue, "true",
                           "Dear ImGui is used without a context, so its own assertion fails"),
        };
    }
}
