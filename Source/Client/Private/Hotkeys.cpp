#include "Client/Private/Hotkeys.h"

#include "Client/Private/ChatCommands.h"
#include "Client/Private/Compat/SAMPFUNCS/SampfuncsCompat.h"
#include "Client/Private/Game/SA/SA.h"
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Client/Private/Settings.h"
#include "Client/Private/UI/CEFUI.h"
#include "Client/Private/UI/ChatWindow.h"
#include "Client/Private/UI/HotkeysUI.h"
#include "Host/Public/Input.h"
#include "Host/Public/WindowMessages.h"

namespace
{
    // A hotkey's command goes the way a line of the chat input goes, without
    // entering its history.
    void SendCommand(std::string_view ansiText)
    {
        // Without a chat window the command is dropped.
        if (Singleton<ChatWindow>::IsInitialized())
        {
            Singleton<ChatWindow>::Get().Send(ansiText);
        }
    }

    constexpr std::int32_t kHotkeyNotification = 2;
    constexpr std::u32string_view kHintTitle = U"Горячая клавиша";
    constexpr std::uint32_t kHintDurationMs = 5000;
    constexpr std::uint32_t kToggleDurationMs = 1000;
    constexpr std::uint32_t kVkControl = 0x11;

    void Notify(std::u32string_view text, std::uint32_t durationMs)
    {
        // Notifications reach the player through the web interface once it exists.
        if (Singleton<CEFUI>::IsInitialized())
        {
            Singleton<CEFUI>::Get().AddNotification(kHotkeyNotification, String(kHintTitle), String(text), durationMs);
        }
    }
}

struct Hotkeys::SwitchableHotkey
{
    // Member pointer to the Settings field that switches this key; it is read through
    // Settings::Read and flipped through Settings::Modify.
    bool Settings::Values::*enabled;
    std::string_view command;
    std::u32string_view hintWhenEnabled;
    std::u32string_view hintWhenDisabled;
    std::u32string_view togglePrefix;
};

void Hotkeys::Initialize()
{
    // Static, so the actions and commands below can refer to these descriptions for as long as
    // they are registered.
    static const SwitchableHotkey lock{
        &Settings::Values::lockHotkeyEnabled, "/lock",
        U"Вы можете отключить открытие/закрытие авто на клавишу L, введя команду /togglelockhotkey",
        U"У вас выключена клавиша L. Вы можете включить открытие/закрытие авто на клавишу L, введя команду "
        U"/togglelockhotkey",
        U"Горячая клавиша L "};
    static const SwitchableHotkey inventory{
        &Settings::Values::inventoryHotkeyEnabled, "/inv",
        U"Вы можете отключить открытие инвентаря на клавишу I, введя команду /toggleinvhotkey",
        U"У вас выключена клавиша I. Вы можете включить открытие инвентаря на клавишу I, введя команду "
        U"/toggleinvhotkey",
        U"Горячая клавиша I "};

    // Cleared first, so a second Initialize leaves only the four actions set here.
    actions_.clear();
    actions_[kKeyB] = [] {
        SendCommand("/battlepass");
        return true;
    };
    actions_[kKeyL] = [this] { return OnSwitchableKey(lock, lockHintPending_); };
    actions_[kKeyI] = [this] { return OnSwitchableKey(inventory, inventoryHintPending_); };
    actions_[kKeyK] = [this] { return OnHotkeysPanelKey(); };

    ChatCommands& commands = Singleton<ChatCommands>::Get();
    commands.Register("togglelockhotkey", [this](const String&) { Toggle(lock); });
    commands.Register("toggleinvhotkey", [this](const String&) { Toggle(inventory); });
}

std::pair<bool, std::int32_t> Hotkeys::OnWindowMessage(std::uint32_t message, std::uint32_t wParam, std::int32_t)
{
    // Only key releases are acted on; key presses and all other messages pass through untouched.
    if (message != host::wm::kKeyUp || !MayHandleKeys())
    {
        return {false, 0};
    }
    // wParam is the virtual-key code. A key with no action, or an action that returns false,
    // leaves the message to the handlers after this one.
    const auto action = actions_.find(wParam);
    if (action != actions_.end() && action->second())
    {
        return {true, 0};
    }
    return {false, 0};
}

bool Hotkeys::MayHandleKeys() const
{
    const bool sampfuncsConsoleOpen =
        Singleton<SampfuncsCompat>::IsInitialized() && Singleton<SampfuncsCompat>::Get().IsConsoleOpened();
    return !SA::IsMenuOpen() && !SAMP::IsChatInputOrDialogOpen() && !sampfuncsConsoleOpen;
}

bool Hotkeys::OnSwitchableKey(const SwitchableHotkey& hotkey, bool& hintPending)
{
    const bool enabled = Singleton<Settings>::Get().Read([&](const Settings::Values& values) {
        const bool isEnabled = values.*hotkey.enabled;
        if (!isEnabled && hintPending)
        {
            // The hint for a disabled key is shown while the settings are still held.
            hintPending = false;
            Notify(hotkey.hintWhenDisabled, kHintDurationMs);
        }
        return isEnabled;
    });
    // A disabled key returns false, so its key-up goes on to SA:MP.
    if (!enabled)
    {
        return false;
    }
    // The hint for an enabled key is shown once, before its command is sent.
    if (hintPending)
    {
        hintPending = false;
        Notify(hotkey.hintWhenEnabled, kHintDurationMs);
    }
    SendCommand(hotkey.command);
    return true;
}

void Hotkeys::Toggle(const SwitchableHotkey& hotkey)
{
    Singleton<Settings>::Get().Modify([&](Settings::Values& values) {
        // Flips the setting and reports the new state for 1000 ms as the key's prefix followed by
        // the enabled or disabled word.
        values.*hotkey.enabled = !(values.*hotkey.enabled);
        const std::u32string_view state = values.*hotkey.enabled ? U"включена" : U"выключена";
        Notify(std::u32string(hotkey.togglePrefix) + std::u32string(state), kToggleDurationMs);
    });
}

bool Hotkeys::OnHotkeysPanelKey()
{
    // Without Ctrl held, K is not handled and passes on.
    if (!host::input::IsKeyDown(kVkControl))
    {
        return false;
    }
    Singleton<Settings>::Get().Modify([](Settings::Values& values) { values.showHotkeys = !values.showHotkeys; });
    // The panel is refreshed only if it exists; the setting changes either way.
    if (Singleton<HotkeysUI>::IsInitialized())
    {
        Singleton<HotkeysUI>::Get().RefreshHotkeysEnabled();
    }
    return true;
}
