/*
 * Hooks SA:MP's window procedure. Each message first passes GameWindow's own handling of
 * activation, close and F4, then the server interface, voice chat, hotkeys, ImGui and CEF in that
 * order, and only then SA:MP's original procedure. CEF is started in Initialize before the hook is
 * installed. The other subsystems are checked with IsInitialized on each message, so messages pass
 * them by until they exist.
 */
#include "Client/Private/GameWindow.h"

#include "Client/Private/CEF/CEF.h"
#include "Client/Private/Client.h"
#include "Client/Private/Game/SA/SA.h"
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Client/Private/Hotkeys.h"
#include "Client/Private/UI/ServerInterface.h"
#include "Client/Private/Voice/VoiceChat.h"
#include "Host/Public/ImGuiBackends.h"
#include "Host/Public/Window.h"
#include "Host/Public/WindowMessages.h"
#include "Shared/Public/Logger.h"

void GameWindow::Initialize(GameAddress)
{
    LOG_DEBUG("Initializing game window...");
    LOG_INFO("Game window initialized");
    Singleton<CEF>::Initialize();

    windowProcedureHook_.SetTarget(SAMP::Resolve(samp::functions::kWindowProcedure));
    windowProcedureHook_.SetHandler([this](WindowProcedureHook::Original original, GameAddress window,
                                           std::uint32_t message, std::uint32_t wParam, std::int32_t lParam) {
        return OnWindowMessage(original, window, message, wParam, lParam);
    });
    windowProcedureHook_.Install();
}

std::int32_t GameWindow::OnWindowMessage(WindowProcedureHook::Original original, GameAddress window,
                                         std::uint32_t message, std::uint32_t wParam, std::int32_t lParam)
{
    switch (message)
    {
    case host::wm::kActivate:
        // The low word of wParam is the activation state: 0 (inactive) sets active_ false, and any
        // other value sets it true.
        active_ = (wParam & 0xFFFF) != 0;
        break;
    case host::wm::kClose:
        Client::Exit();
    case host::wm::kSysKeyUp:
        // F4 as a system key exits only while the game's main window is in front.
        if (wParam == host::vk::kF4 && host::window::GetForegroundWindow() == SA::MainWindow())
        {
            Client::Exit();
        }
        break;
    default:
        break;
    }

    // Then each subsystem that takes window messages, in order; the first that
    // handles the message ends its way.
    if (Singleton<ServerInterface>::IsInitialized())
    {
        // A subsystem that has not been created is skipped, and the message goes on to the next
        // one.
        if (const auto [handled, result] = Singleton<ServerInterface>::Get().OnWindowMessage(message, wParam, lParam);
            handled)
        {
            return result;
        }
    }
    if (Singleton<VoiceChat>::IsInitialized())
    {
        if (const auto [handled, result] = Singleton<VoiceChat>::Get().HandleMessage(message, wParam); handled)
        {
            return result;
        }
    }
    if (Singleton<Hotkeys>::IsInitialized())
    {
        if (const auto [handled, result] = Singleton<Hotkeys>::Get().OnWindowMessage(message, wParam, lParam); handled)
        {
            return result;
        }
    }
    // A nonzero result from the ImGui backend ends the message's way; a zero result lets it
    // continue to CEF.
    if (const std::int32_t result = host::imgui_backends::HandleWindowMessage(window, message, wParam, lParam);
        result != 0)
    {
        return result;
    }
    if (Singleton<CEF>::IsInitialized())
    {
        if (const auto [handled, result] = Singleton<CEF>::Get().OnWindowMessage(message, wParam, lParam); handled)
        {
            return result;
        }
    }
    // Messages that no subsystem took reach SA:MP's own procedure.
    return original(window, message, wParam, lParam);
}
