#pragma once

#include "Host/Public/BrowserEngine.h"

#include <array>
#include <cstdint>
#include <optional>

// The browsers' side of the game window's messages: which engine input event
// a message becomes, with the engine's modifier flags, and the state that
// takes (the last mouse position for a leave, and per mouse button the click
// count with the time and place of its last press).
class BrowserInput
{
public:
    enum class Kind
    {
        Key,
        MouseMove,
        MouseClick,
        MouseWheel,
    };

    struct Event
    {
        Kind kind = Kind::Key;
        host::browser::KeyEvent key;
        host::browser::MouseEvent mouse;
        bool mouseLeave = false;
        host::browser::MouseButton button = host::browser::MouseButton::Left;
        bool mouseUp = false;
        std::int32_t clickCount = 0;
        std::int32_t deltaX = 0;
        std::int32_t deltaY = 0;
    };

    // The engine event of a window message; nothing for a message the
    // browsers do not take. A press counts its clicks.
    std::optional<Event> Translate(std::uint32_t message, std::uint32_t wParam, std::int32_t lParam);

    // Where a mouse move went, for the leave that may follow.
    void RememberPosition(std::int32_t x, std::int32_t y) noexcept
    {
        lastX_ = x;
        lastY_ = y;
    }

    // The engine's flags of the keys and buttons held now.
    static std::uint32_t CurrentModifiers();

private:
    struct ButtonState
    {
        std::int32_t clickCount = 0;
        bool pressed = false;
        std::uint32_t lastPressTick = 0;
        std::int32_t lastX = 0;
        std::int32_t lastY = 0;
    };

    std::int32_t Press(host::browser::MouseButton button, std::int32_t x, std::int32_t y);
    ButtonState& State(host::browser::MouseButton button);

    std::int32_t lastX_ = 0;
    std::int32_t lastY_ = 0;
    std::array<ButtonState, 3> buttons_{};
};
