#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// What the voice window does with the messages of the game's window: ending
// the icon's move, choosing the push-to-talk key, push-to-talk itself, and
// opening and closing the window with F11 and Escape. It keeps the window's
// state and answers what is to be done; the window carries that out (the
// settings, the cursor, the voice chat flag). Game thread.
class VoiceWindowInput
{
public:
    // The extra mouse buttons 1 and 2 as push-to-talk keys.
    static constexpr std::uint32_t kExtraButton1Key = 5;
    static constexpr std::uint32_t kExtraButton2Key = 6;
    static constexpr std::uint32_t kOpenKey = 122;  // F11
    static constexpr std::uint32_t kCloseKey = 27;  // Escape

    struct Effects
    {
        // The message ends its way here.
        bool consumed = false;
        // The icon's move ended: its place is to be stored.
        bool iconPlaced = false;
        // The push-to-talk key chosen, to be stored.
        std::optional<std::uint32_t> newHotkey{};
        // Push-to-talk is pressed (true) or released (false).
        std::optional<bool> pushToTalk{};
        // The window opened (it wants the cursor) or closed (it lets it go).
        bool opened = false;
        bool closed = false;

        bool operator==(const Effects&) const = default;
    };

    // Whether the keys are the player's to use here: the game's menu, SA:MP's
    // chat input and dialogs, the SAMPFUNCS console and the server's
    // interfaces are all closed. Asked only for the messages that need it.
    using KeysFree = std::function<bool()>;

    explicit VoiceWindowInput(std::uint32_t hotkey = 0) noexcept : hotkey_(hotkey) {}

    Effects OnMessage(std::uint32_t message, std::uint32_t wParam, const KeysFree& keysFree);

    std::uint32_t Hotkey() const noexcept
    {
        return hotkey_;
    }
    void SetHotkey(std::uint32_t hotkey) noexcept
    {
        hotkey_ = hotkey;
    }

    bool IsOpen() const noexcept
    {
        return open_;
    }
    // Closes the window; true when it was open.
    bool Close() noexcept;

    bool IsCapturing() const noexcept
    {
        return capturing_;
    }
    void ToggleCapturing() noexcept
    {
        capturing_ = !capturing_;
    }

    bool IsMoving() const noexcept
    {
        return moving_;
    }
    // The icon follows the mouse until the left button is let go; a key
    // being chosen is given up.
    void StartMoving() noexcept
    {
        moving_ = true;
        capturing_ = false;
    }

    // Back to closed, idle and placed; answers what that ends (the cursor
    // and push-to-talk).
    Effects Reset() noexcept;

private:
    void Capture(std::uint32_t message, std::uint32_t wParam, Effects& effects);
    void PushToTalk(std::uint32_t message, std::uint32_t wParam, Effects& effects) const;
    void OpenOrClose(std::uint32_t message, std::uint32_t wParam, Effects& effects);

    std::uint32_t hotkey_;
    bool open_ = false;
    bool capturing_ = false;
    bool moving_ = false;
};
