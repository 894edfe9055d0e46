// Steps of the player and the window system: messages, keys, focus, chat.
#include "Host/Public/Code.h"
#include "Host/Public/CodePage.h"
#include "Host/Sim/Scenario/Runner.h"
#include "Host/Sim/Scenario/Steps/StepRow.h"
#include "Host/Sim/Scenario/Steps/StepValues.h"
#include "Host/Sim/World/FakeGame.h"
#include "Host/Sim/World/FakeSamp.h"
#include "Host/Sim/World/Process.h"
#include "Host/Sim/World/WideText.h"

#include <fmt/format.h>

namespace host::sim
{
    namespace
    {
        constexpr std::uint32_t kWmKeyDown = 0x100;
        constexpr std::uint32_t kWmKeyUp = 0x101;

        struct Message
        {
            std::uint32_t msg = 0;
            std::uint32_t wparam = 0;
            std::int32_t lparam = 0;
        };

        void SendToSampWindowProcedure(const Message& message)
        {
            FakeSamp::Instance().WindowProcedure().Call(FakeGame::Instance().MainWindow(), message.msg,
                                                        message.wparam, message.lparam);
        }

        Message CheckMessage(const nlohmann::json& value, std::string_view)
        {
            if (!value.is_object() || !value.contains("msg"))
            {
                throw StepValueError(R"("message" takes {"msg", "wparam", "lparam"})");
            }
            for (const char* field : {"msg", "wparam", "lparam"})
            {
                if (value.contains(field) && !value[field].is_number_integer())
                {
                    throw StepValueError(fmt::format("message field {:?} must be a number", field));
                }
            }
            // Fields keep their low 32 bits, as a WPARAM or LPARAM would.
            const auto field = [&](const char* name) {
                return static_cast<std::uint32_t>(value.value<std::int64_t>(name, 0));
            };
            return {field("msg"), field("wparam"), static_cast<std::int32_t>(field("lparam"))};
        }

        void RunMessage(const Message& message, const StepContext&)
        {
            SendToSampWindowProcedure(message);
        }

        void RunForeground(const bool& foreground, const StepContext&)
        {
            Process::Current().foregroundWindow =
                foreground ? FakeGame::Instance().MainWindow() : FakeGame::kOtherWindowHandle;
        }

        std::uint32_t VirtualKey(const nlohmann::json& value, std::string_view step)
        {
            return static_cast<std::uint32_t>(step_values::Whole(value, 1, 255, step, "a virtual-key code"));
        }

        void SendKey(std::uint32_t key, bool down)
        {
            Process::Current().SetKeyDown(key, down);
            SendToSampWindowProcedure({down ? kWmKeyDown : kWmKeyUp, key, 0});
        }

        void RunKeyDown(const std::uint32_t& key, const StepContext&)
        {
            SendKey(key, true);
        }

        void RunKeyUp(const std::uint32_t& key, const StepContext&)
        {
            SendKey(key, false);
        }

        void RunKey(const std::uint32_t& key, const StepContext&)
        {
            SendKey(key, true);
            SendKey(key, false);
        }

        void RunChat(const std::string& text, const StepContext& context)
        {
            context.glue.submitChat(codepage::WideToAnsi(ToUtf16(text)));
        }

    }

    std::vector<StepRow> InputStepRows()
    {
        return {
            MakeStepRow("message", &CheckMessage, &RunMessage,
                        {{R"({"msg": M, "wparam": W, "lparam": L})"},
                         "a window message arrives at SA:MP's window procedure (`wparam`, `lparam` default to 0)",
                         {"samp_wndproc"}}),
            MakeStepRow("foreground", &step_values::Flag, &RunForeground,
                        {{"true|false"}, "the game window is, or is not, the foreground window", {}}),
            MakeStepRow("key_down", &VirtualKey, &RunKeyDown,
                        {{"VK"},
                         "a key goes down: the key state (`GetAsyncKeyState`) changes and `WM_KEYDOWN` reaches "
                         "SA:MP's window procedure",
                         {"samp_wndproc"}}),
            MakeStepRow("key_up", &VirtualKey, &RunKeyUp,
                        {{"VK"},
                         "a key goes up: the key state changes and `WM_KEYUP` reaches SA:MP's window procedure",
                         {"samp_wndproc"}}),
            MakeStepRow("key", &VirtualKey, &RunKey,
                        {{"VK"}, "`key_down`, then `key_up`", {"samp_wndproc"}}),
            MakeStepRow("chat", &step_values::Text, &RunChat,
                        {{R"("text")"},
                         "the player submits a line in the chat input (converted to the ANSI code page); a line that is "
                         "no client command goes into SA:MP's edit box and SA:MP's command window sends it; "
                         "either way the chat input is closed afterwards",
                         {"samp_command"}}),
        };
    }
}
