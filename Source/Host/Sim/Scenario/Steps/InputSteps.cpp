// Steps of the player and the window system: messages, keys, typing, the
// mouse, focus, the keyboard layout, chat.
#include "Host/Public/Code.h"
#include "Host/Public/CodePage.h"
#include "Host/Public/WindowMessages.h"
#include "Host/Sim/Scenario/Runner.h"
#include "Host/Sim/Scenario/Steps/StepRow.h"
#include "Host/Sim/Scenario/Steps/StepValues.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/FakeGame.h"
#include "Host/Sim/World/FakeSampInput.h"
#include "Host/Sim/World/Process.h"
#include "Host/Sim/World/WideText.h"

#include <fmt/format.h>

#include <limits>

namespace host::sim
{
    namespace
    {
        // A character message's lParam: a repeat count of one.
        constexpr std::int32_t kCharRepeatOnce = 1;

        // The three parts of a window message. lparam is signed, as the procedure takes it.
        struct Message
        {
            std::uint32_t msg = 0;
            std::uint32_t wparam = 0;
            std::int32_t lparam = 0;
        };

        // Every step that delivers a message goes through here. It calls the window procedure held
        // by the fake input, with the game's main window as the target.
        void SendToSampWindowProcedure(const Message& message)
        {
            FakeSampInput::Instance().WindowProcedure().Call(FakeGame::Instance().MainWindow(), message.msg,
                                                             message.wparam, message.lparam);
        }

        // Requires an object with "msg". "wparam" and "lparam" are optional, but each field that
        // is present must be an integer. The step name is not used here, so the error text names
        // the step itself.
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
                // An absent field reads as 0. Reading as int64 and casting to uint32 keeps the low
                // 32 bits. For example, -1 becomes 0xFFFFFFFF and 0x100000001 becomes 1.
                return static_cast<std::uint32_t>(value.value<std::int64_t>(name, 0));
            };
            // lparam is then read back as signed, so 0xFFFFFFFF arrives as -1.
            return {field("msg"), field("wparam"), static_cast<std::int32_t>(field("lparam"))};
        }

        void RunMessage(const Message& message, const StepContext&)
        {
            SendToSampWindowProcedure(message);
        }

        // "Not foreground" means a separate handle is the foreground window, not that no window
        // is.
        void RunForeground(const bool& foreground, const StepContext&)
        {
            Process::Current().foregroundWindow =
                foreground ? FakeGame::Instance().MainWindow() : FakeGame::kOtherWindowHandle;
        }

        // Accepts codes 1 to 255. 0 is rejected.
        std::uint32_t VirtualKey(const nlohmann::json& value, std::string_view step)
        {
            return static_cast<std::uint32_t>(step_values::Whole(value, 1, 255, step, "a virtual-key code"));
        }

        // The key state changes before the message is sent. Code that reads the key state while
        // handling the message therefore sees the key as the message says.
        void SendKey(std::uint32_t key, bool down)
        {
            Process::Current().SetKeyDown(key, down);
            SendToSampWindowProcedure({down ? wm::kKeyDown : wm::kKeyUp, key, 0});
        }

        void RunKeyDown(const std::uint32_t& key, const StepContext&)
        {
            SendKey(key, true);
        }

        void RunKeyUp(const std::uint32_t& key, const StepContext&)
        {
            SendKey(key, false);
        }

        // The push-to-talk key: Z unless the scenario names another.
        constexpr std::uint32_t kDefaultPushToTalkKey = 0x5A;

        // A push-to-talk step: whether the key goes down or up, and which key.
        struct PushToTalk
        {
            bool pressed = false;
            std::uint32_t key = kDefaultPushToTalkKey;
        };

        // Takes either a bare boolean, which uses the default key, or an object. The object needs
        // a boolean "pressed", may have "key", and may have no other field. The key goes through
        // the same 1 to 255 check as the key steps.
        PushToTalk CheckPushToTalk(const nlohmann::json& value, std::string_view step)
        {
            if (value.is_boolean())
            {
                // Only pressed is given, so key keeps its default.
                return {value.get<bool>()};
            }
            if (!value.is_object() || !value.contains("pressed") || !value["pressed"].is_boolean())
            {
                throw StepValueError(fmt::format(R"({:?} takes true|false or {{"pressed": B, "key": VK}})", step));
            }
            step_values::OnlyFields(value, {"pressed", "key"}, step);
            return {value["pressed"].get<bool>(),
                    value.contains("key") ? VirtualKey(value["key"], step) : kDefaultPushToTalkKey};
        }

        void RunPushToTalk(const PushToTalk& ptt, const StepContext&)
        {
            SendKey(ptt.key, ptt.pressed);
        }

        // Down then up, each changing the key state and sending its own message. The key ends up
        // released.
        void RunKey(const std::uint32_t& key, const StepContext&)
        {
            SendKey(key, true);
            SendKey(key, false);
        }

        // Chat does not go through the window procedure. The text is converted from UTF-8 to
        // UTF-16, then to the ANSI code page, and handed to the glue's submitChat.
        void RunChat(const std::string& text, const StepContext& context)
        {
            context.glue.submitChat(codepage::WideToAnsi(ToUtf16(text)));
        }

        // The value is ignored. Its parser, OnlyTrue, accepts only true.
        void RunOpenChat(const bool&, const StepContext&)
        {
            // The player presses T.
            SendKey(vk::kT, true);
            SendKey(vk::kT, false);
        }

        // What the game's window gets for typed text: each character through
        // the ANSI code page (those it lacks become "?") and back to UTF-16.
        std::u16string TypedUnits(const nlohmann::json& value, std::string_view step)
        {
            // The conversion happens while the step is parsed, so the runner only sends the units.
            // The round trip is what turns characters the code page lacks into "?".
            return codepage::AnsiToWide(codepage::WideToAnsi(ToUtf16(step_values::Text(value, step))));
        }

        // Sends one WM_CHAR per UTF-16 unit with a repeat count of one. No key-down or key-up is
        // sent, and the key state is not touched.
        void RunType(const std::u16string& units, const StepContext&)
        {
            for (const char16_t unit : units)
            {
                SendToSampWindowProcedure({wm::kChar, unit, kCharRepeatOnce});
            }
        }

        // Only the exact strings "up" and "down" are accepted. Any other value, including a
        // non-string, throws. The row reuses RunKey, so Page Up and Page Down behave like the key
        // step.
        std::uint32_t PageKey(const nlohmann::json& value, std::string_view step)
        {
            if (value == "up")
            {
                return vk::kPageUp;
            }
            if (value == "down")
            {
                return vk::kPageDown;
            }
            throw StepValueError(fmt::format(R"({:?} takes "up" or "down")", step));
        }

        // Links what a button changes: its virtual key for the key state, its MK_ flag for wParam,
        // and its pair of down and up messages.
        struct MouseButton
        {
            std::uint32_t virtualKey;
            std::uint32_t flag;
            std::uint32_t downMessage;
            std::uint32_t upMessage;
        };

        constexpr MouseButton kLeftButton{vk::kLeftButton, mk::kLeftButton, wm::kLeftButtonDown, wm::kLeftButtonUp};
        constexpr MouseButton kRightButton{vk::kRightButton, mk::kRightButton, wm::kRightButtonDown,
                                           wm::kRightButtonUp};
        constexpr MouseButton kMiddleButton{vk::kMiddleButton, mk::kMiddleButton, wm::kMiddleButtonDown,
                                            wm::kMiddleButtonUp};

        struct MouseEvent
        {
            MouseButton button;
            std::int32_t position; // the lParam: y in the high 16 bits, x in the low
            bool down;
        };

        // Accepts whole numbers in the int16 range, -32768 to 32767. A large unsigned value is
        // also compared as unsigned, so a value that would wrap when read as int64 is still
        // rejected. For example, -1 passes and 32768 fails.
        std::int32_t Coordinate(const nlohmann::json& mouse, const char* field, std::string_view step)
        {
            const nlohmann::json& value = mouse[field];
            constexpr std::int64_t kLowest = std::numeric_limits<std::int16_t>::min();
            constexpr std::int64_t kHighest = std::numeric_limits<std::int16_t>::max();
            if (!value.is_number_integer() || value.get<std::int64_t>() < kLowest ||
                value.get<std::int64_t>() > kHighest ||
                (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(kHighest)))
            {
                throw StepValueError(fmt::format("{:?} field {:?} must be a whole number from {} to {}", step, field,
                                                 kLowest, kHighest));
            }
            return value.get<std::int32_t>();
        }

        // All four fields are required, and no other field is allowed. The button must be one of
        // the three names.
        MouseEvent CheckMouse(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& mouse = step_values::Fields(value, {"button", "x", "y", "down"}, step);
            step_values::OnlyFields(mouse, {"button", "x", "y", "down"}, step);
            const std::string button = step_values::Choice(mouse, "button", {"left", "right", "middle"}, "", step);
            if (!mouse["down"].is_boolean())
            {
                throw StepValueError(fmt::format(R"({:?} field "down" must be true or false)", step));
            }
            // Windows packs each coordinate into 16 bits.
            const auto x = static_cast<std::uint16_t>(Coordinate(mouse, "x", step));
            const auto y = static_cast<std::uint16_t>(Coordinate(mouse, "y", step));
            // For example, x = -1 and y = 2 give (2 << 16) | 0xFFFF = 0x0002FFFF.
            return {button == "left" ? kLeftButton : button == "right" ? kRightButton : kMiddleButton,
                    static_cast<std::int32_t>((static_cast<std::uint32_t>(y) << 16) | x), mouse["down"].get<bool>()};
        }

        // The MK_ flags of what is held now.
        std::uint32_t HeldFlags()
        {
            const Process& process = Process::Current();
            std::uint32_t flags = 0;
            for (const auto& [key, flag] : {std::pair{vk::kLeftButton, mk::kLeftButton},
                                            std::pair{vk::kRightButton, mk::kRightButton},
                                            std::pair{vk::kMiddleButton, mk::kMiddleButton},
                                            std::pair{vk::kShift, mk::kShift}, std::pair{vk::kControl, mk::kControl}})
            {
                if (process.IsKeyDown(key))
                {
                    flags |= flag;
                }
            }
            return flags;
        }

        // The move message carries the flags from before the change. The key state then changes,
        // and the button message carries the flags from after it. For example, a left press with
        // nothing held sends a move with wParam 0, then a down message with MK_LBUTTON. The
        // release then sends a move with MK_LBUTTON, then an up message with 0.
        void RunMouse(const MouseEvent& event, const StepContext&)
        {
            SendToSampWindowProcedure({wm::kMouseMove, HeldFlags(), event.position});
            // The button's key state changes with it, so its flag is in the
            // message while it is down.
            Process::Current().SetKeyDown(event.button.virtualKey, event.down);
            SendToSampWindowProcedure(
                {event.down ? event.button.downMessage : event.button.upMessage, HeldFlags(), event.position});
        }

        // Any 32-bit value is accepted, so the cast cannot truncate.
        std::uint32_t KeyboardLayout(const nlohmann::json& value, std::string_view step)
        {
            return static_cast<std::uint32_t>(step_values::Whole(value, 0, std::numeric_limits<std::uint32_t>::max(),
                                                                 step, "a keyboard layout from 0 to 0xFFFFFFFF"));
        }

        // The layout is stored on the process, which later layout queries answer from, and the
        // switch is recorded.
        void RunKeyboardLayout(const std::uint32_t& layout, const StepContext&)
        {
            Process::Current().SetKeyboardLayout(layout);
            trace::Record({{"type", "keyboard_layout"}, {"layout", layout}});
        }

    }

    // Several rows share runners. key_down, key_up and ptt all end in SendKey, while key and page
    // both use RunKey.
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
            MakeStepRow("ptt", &CheckPushToTalk, &RunPushToTalk,
                        {{"true|false", R"({"pressed": B, "key": VK})"},
                         "the player presses (true) or releases the push-to-talk key, Z (0x5A, the settings' "
                         "default) unless `key` names another: `key_down` or `key_up` of it",
                         {"samp_wndproc"}}),
            MakeStepRow("chat", &step_values::Text, &RunChat,
                        {{R"("text")"},
                         "the player submits a line in the chat input (converted to the ANSI code page); a line that is "
                         "no client command goes into SA:MP's edit box and SA:MP's command window sends it; "
                         "either way the chat input is closed afterwards",
                         {"samp_command"}}),
            MakeStepRow("open_chat", &step_values::OnlyTrue, &RunOpenChat,
                        {{"true"}, "the player presses T: `key` with 84", {"samp_wndproc"}}),
            MakeStepRow("type", &TypedUnits, &RunType,
                        {{R"("text")"},
                         "the player types the text: each character goes through the ANSI code page and back to "
                         "UTF-16 (characters the code page lacks become \"?\"), and each UTF-16 unit reaches SA:MP's "
                         "window procedure as `WM_CHAR` (0x102) with lParam 1",
                         {"samp_wndproc"}}),
            MakeStepRow("page", &PageKey, &RunKey,
                        {{R"("up"|"down")"}, "`key` with Page Up (0x21) or Page Down (0x22)", {"samp_wndproc"}}),
            MakeStepRow("mouse", &CheckMouse, &RunMouse,
                        {{R"({"button": "left"|"right"|"middle", "x": X, "y": Y, "down": B})"},
                         "the mouse moves to (X, Y), from -32768 to 32767: `WM_MOUSEMOVE` reaches SA:MP's window "
                         "procedure, then the button's key state changes and its down or up message does "
                         "(0x201/0x202, 0x204/0x205, 0x207/0x208); lParam is Y << 16 | X (16 bits each), wParam the "
                         "`MK_` flags of the buttons, Shift and Ctrl held, the button's own while it is down",
                         {"samp_wndproc"}}),
            MakeStepRow("keyboard_layout", &KeyboardLayout, &RunKeyboardLayout,
                        {{"ID"},
                         "the player switches the keyboard layout: what `GetKeyboardLayout` answers from now on "
                         "(0x04190419 Russian, 0x04090409 US English)",
                         {"keyboard_layout"}}),
        };
    }
}
