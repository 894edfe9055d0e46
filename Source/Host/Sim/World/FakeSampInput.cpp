/*
 * Simulates SA:MP's command-window input. Define allocates the command window with its edit box
 * and dialog, and places the edit-box, open, close, send, key-handler and window-procedure
 * functions. It patches the message call site to a handler, and only then publishes the window
 * through the pCmdWindow global. A message goes from the window procedure through that call site
 * to the dialog handler. If the dialog does not take it, a key-down goes on to the key handler.
 * The key handler opens the window on F6 or pages the chat. The open state lives in the window's
 * own field and the dialog's visible byte; the edit-box text is kept on the host.
 */
#include "Host/Sim/World/FakeSampInput.h"

#include "Host/Public/CodePage.h"
#include "Host/Public/Memory.h"
#include "Host/Public/WindowMessages.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/CallSites.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/GameMemory.h"
#include "Host/Sim/World/SampImageLayout.h"
#include "Host/Sim/World/WideText.h"

#include <stdexcept>

namespace host::sim
{
    namespace
    {
        constexpr std::size_t kCmdWindowSize = 0x2000;
        constexpr std::size_t kEditBoxSize = 0x100;
        constexpr std::size_t kDialogSize = 0x100;
        // The dialog's flag that it is shown.
        constexpr std::uint32_t kDialogVisible = 19;

        using MessageHandlerSig = samp::functions::MessageHandler;
    }

    FakeSampInput& FakeSampInput::Instance()
    {
        static FakeSampInput input;
        return input;
    }

    void FakeSampInput::Define(const samp::Module& module)
    {
        // Stored first, because every Define helper below resolves its descriptors through
        // module_.
        module_ = module;
        cmdWindow_ = AllocateObject(kCmdWindowSize);
        samp::members::kCmdWindowEditBox.Resolve(module).Write(cmdWindow_, AllocateObject(kEditBoxSize));
        samp::members::kCmdWindowDialog.Resolve(module).Write(cmdWindow_, AllocateObject(kDialogSize));
        DefineCommandWindow();
        DefineKeyHandler();
        DefineWindowProcedure();
        // Written last, so code reading pCmdWindow finds a window whose edit box and dialog
        // members are already set.
        samp::globals::kCmdWindow.Resolve(module).Write(cmdWindow_);
    }

    void FakeSampInput::DefineCommandWindow()
    {
        // The edit box keeps the text it is given ...
        DefineFunction(samp::functions::kEditBoxSetText.Resolve(module_), [this](GameAddress, GameAddress text, bool) {
            // Keeps the raw ANSI bytes and ignores the flag argument. Conversion happens only when
            // a send is traced.
            editBoxText_ = memory::ReadText(text);
        });
        // ... and the command window sends what it holds: commands and chat
        // go to the server from here.
        DefineFunction(samp::functions::kCmdWindowProcessInput.Resolve(module_), [this](GameAddress) {
            // Sends whatever the last SetText left, even an empty text. The text is not cleared
            // afterwards.
            trace::Record({{"type", "samp_command"}, {"text", ToUtf8(codepage::AnsiToWide(editBoxText_))}});
        });
        DefineFunction(samp::functions::kCmdWindowOpen.Resolve(module_),
                       [this](GameAddress cmdWindow) { ShowInput(cmdWindow, true); });
        DefineFunction(samp::functions::kCmdWindowClose.Resolve(module_),
                       [this](GameAddress cmdWindow) { ShowInput(cmdWindow, false); });
    }

    void FakeSampInput::DefineKeyHandler()
    {
        DefineFunction(samp::functions::kCmdWindowKeyHandler.Resolve(module_), [this](std::int32_t key) {
            trace::Record({{"type", "samp_key_handler"}, {"vk", key}});
            const auto virtualKey = static_cast<std::uint32_t>(key);
            // F6 opens the window by calling the resolved open function, not ShowInput, so a hook
            // on that function sees the call. With no command window, nothing happens. F6 never
            // reaches the paging checks.
            if (virtualKey == vk::kF6)
            {
                if (const GameAddress cmdWindow = samp::globals::kCmdWindow.Resolve(module_).Read())
                {
                    samp::functions::kCmdWindowOpen.Resolve(module_).Call(cmdWindow);
                }
                return;
            }
            const GameAddress chatWindow = samp::globals::kChatWindow.Resolve(module_).Read();
            // Paging acts on the chat window, so page keys do nothing while none exists.
            if (chatWindow == 0)
            {
                return;
            }
            if (virtualKey == vk::kPageUp)
            {
                samp::functions::kChatPageUp.Resolve(module_).Call(chatWindow);
            }
            else if (virtualKey == vk::kPageDown)
            {
                samp::functions::kChatPageDown.Resolve(module_).Call(chatWindow);
            }
        });
    }

    void FakeSampInput::DefineWindowProcedure()
    {
        // The command window's dialog sees every message first, through the
        // call in the window procedure's code; SA:MP's own handler looks at
        // them only while the input is open and takes none.
        const GameAddress handler = module_.base + samp_image::kMessageHandler;
        // The handler lives at a fixed offset in the image, so the patched call site has a real
        // target to call.
        DefineFunction<MessageHandlerSig>(handler, [this](GameAddress, GameAddress, std::uint32_t message,
                                                          std::uint32_t wParam, std::int32_t lParam) {
            if (InputOpen())
            {
                trace::Record(
                    {{"type", "samp_dialog_message"}, {"msg", message}, {"wparam", wParam}, {"lparam", lParam}});
            }
            // Always reports the message as not taken, so the window procedure goes on to its key
            // handling.
            return false;
        });
        // Turns the call site into a relative call to the handler. RunCallSite below executes that
        // call.
        WriteRelativeCall(samp::sites::kWindowMessageCall.Resolve(module_).address, handler);

        DefineFunction(WindowProcedure(), [this](GameAddress window, std::uint32_t message, std::uint32_t wParam,
                                                 std::int32_t lParam) {
            trace::Record({{"type", "samp_wndproc"},
                           {"hwnd", window},
                           {"msg", message},
                           {"wparam", wParam},
                           {"lparam", lParam}});
            const GameAddress cmdWindow = samp::globals::kCmdWindow.Resolve(module_).Read();
            const GameAddress dialog =
                cmdWindow == 0 ? 0 : samp::members::kCmdWindowDialog.Resolve(module_).Read(cmdWindow);
            // Runs the image's call with the dialog as the object. A true result means the dialog
            // took the message, and the procedure returns without key handling. With no window or
            // no dialog, the call is skipped.
            if (dialog != 0 && RunCallSite(samp::sites::kWindowMessageCall.Resolve(module_), dialog, window, message,
                                           wParam, lParam))
            {
                return 0;
            }
            // Only key-down messages reach the key handler, with wParam as the virtual key.
            if (message == wm::kKeyDown)
            {
                samp::functions::kCmdWindowKeyHandler.Resolve(module_).Call(static_cast<std::int32_t>(wParam));
            }
            return 0;
        });
    }

    void FakeSampInput::ShowInput(GameAddress cmdWindow, bool open) const
    {
        // The window's own flag is set even when it has no dialog. In that case only the visible
        // byte is skipped, and the trace entry is still recorded.
        samp::members::kCmdWindowInputOpen.Resolve(module_).Write(cmdWindow, open ? 1 : 0);
        if (const GameAddress dialog = samp::members::kCmdWindowDialog.Resolve(module_).Read(cmdWindow))
        {
            memory::Write<std::uint8_t>(dialog + kDialogVisible, open ? 1 : 0);
        }
        trace::Record({{"type", "samp_input_open"}, {"open", open}});
    }

    bool FakeSampInput::InputOpen() const
    {
        const GameAddress cmdWindow = samp::globals::kCmdWindow.Resolve(module_).Read();
        // A missing command window counts as closed, as does a zero flag.
        return cmdWindow != 0 && samp::members::kCmdWindowInputOpen.Resolve(module_).Read(cmdWindow) != 0;
    }

    void FakeSampInput::SetInputOpen(bool open) const
    {
        // cmdWindow_ is set only by Define, so this rejects a call made before samp.dll was set
        // up.
        if (cmdWindow_ == 0)
        {
            throw std::runtime_error("samp.dll is not loaded in the simulated process");
        }
        ShowInput(cmdWindow_, open);
    }

    host::GameFunction<FakeSampInput::WindowProcedureSig> FakeSampInput::WindowProcedure() const
    {
        // Resolved on each call from the stored module.
        return samp::functions::kWindowProcedure.Resolve(module_);
    }
}
