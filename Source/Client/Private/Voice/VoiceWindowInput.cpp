#include "Client/Private/Voice/VoiceWindowInput.h"

#include "Host/Public/WindowMessages.h"

namespace
{
    // The extra button a WM_XBUTTON message is about (the high word of its
    // wParam) as its key: 1 gives 5, 2 gives 6; nothing for any other.
    std::optional<std::uint32_t> ExtraButtonKey(std::uint32_t wParam) noexcept
    {
        switch (wParam >> 16)
        {
        case 1:
            return VoiceWindowInput::kExtraButton1Key;
        case 2:
            return VoiceWindowInput::kExtraButton2Key;
        default:
            return std::nullopt;
        }
    }

    bool IsKeyDown(std::uint32_t message) noexcept
    {
        return message == host::wm::kKeyDown || message == host::wm::kSysKeyDown;
    }

    bool IsKeyUp(std::uint32_t message) noexcept
    {
        return message == host::wm::kKeyUp || message == host::wm::kSysKeyUp;
    }

    bool IsKeyMessage(std::uint32_t message) noexcept
    {
        return IsKeyDown(message) || IsKeyUp(message) || message == host::wm::kExtraButtonDown ||
               message == host::wm::kExtraButtonUp;
    }

    // The game's window stops getting the keyboard: a key held now is let go
    // somewhere else.
    bool IsFocusLost(std::uint32_t message, std::uint32_t wParam) noexcept
    {
        return message == host::wm::kKillFocus || (message == host::wm::kActivate && (wParam & 0xFFFF) == 0);
    }
}

VoiceWindowInput::Effects VoiceWindowInput::OnMessage(std::uint32_t message, std::uint32_t wParam,
                                                      const KeysFree& keysFree)
{
    Effects effects;
    // Letting go of the push-to-talk key ends push-to-talk whatever else the
    // message does, and so does losing the keyboard: a key released while the
    // chat input is open, while a key is being chosen or in another window
    // must not leave the microphone on.
    const bool hotkeyReleased = (IsKeyUp(message) && wParam == hotkey_) ||
                                (message == host::wm::kExtraButtonUp && ExtraButtonKey(wParam) == hotkey_);
    if (hotkeyReleased || IsFocusLost(message, wParam))
    {
        effects.pushToTalk = false;
    }

    if (moving_ && message == host::wm::kLeftButtonUp)
    {
        moving_ = false;
        effects.iconPlaced = true;
        effects.consumed = true;
        return effects;
    }
    if (capturing_)
    {
        Capture(message, wParam, effects);
        if (effects.consumed)
        {
            return effects;
        }
    }
    if (!IsKeyMessage(message) || !keysFree())
    {
        return effects;
    }
    PushToTalk(message, wParam, effects);
    OpenOrClose(message, wParam, effects);
    return effects;
}

void VoiceWindowInput::Capture(std::uint32_t message, std::uint32_t wParam, Effects& effects)
{
    std::optional<std::uint32_t> chosen;
    if (IsKeyDown(message) || message == host::wm::kExtraButtonDown)
    {
        effects.consumed = true;
        return;
    }
    if (IsKeyUp(message))
    {
        // Escape gives up the choice and keeps the key there was.
        if (wParam != kCloseKey)
        {
            chosen = wParam;
        }
    }
    else if (message == host::wm::kExtraButtonUp)
    {
        chosen = ExtraButtonKey(wParam);
    }
    else
    {
        return;
    }
    capturing_ = false;
    effects.consumed = true;
    if (chosen)
    {
        hotkey_ = *chosen;
        effects.newHotkey = *chosen;
        // The old key's release would no longer end it.
        effects.pushToTalk = false;
    }
}

void VoiceWindowInput::PushToTalk(std::uint32_t message, std::uint32_t wParam, Effects& effects) const
{
    if (IsKeyDown(message) && wParam == hotkey_)
    {
        effects.pushToTalk = true;
    }
    else if (message == host::wm::kExtraButtonDown && ExtraButtonKey(wParam) == hotkey_)
    {
        effects.pushToTalk = true;
    }
}

void VoiceWindowInput::OpenOrClose(std::uint32_t message, std::uint32_t wParam, Effects& effects)
{
    if (message != host::wm::kKeyUp)
    {
        return;
    }
    if (open_ && wParam == kCloseKey)
    {
        Close();
        effects.closed = true;
        effects.consumed = true;
    }
    else if (!open_ && wParam == kOpenKey)
    {
        open_ = true;
        effects.opened = true;
    }
}

bool VoiceWindowInput::Close() noexcept
{
    const bool wasOpen = open_;
    open_ = false;
    // A key is chosen only with the window in view.
    capturing_ = false;
    return wasOpen;
}

VoiceWindowInput::Effects VoiceWindowInput::Reset() noexcept
{
    Effects effects;
    effects.closed = Close();
    effects.pushToTalk = false;
    moving_ = false;
    return effects;
}
