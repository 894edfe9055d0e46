#pragma once

#include "Host/Public/BrowserEngine.h"

#include <nlohmann/json.hpp>

// The engine's input events as DevTools commands: Input.dispatchKeyEvent and
// Input.dispatchMouseEvent parameters.
namespace host::devtools
{
    // Alt 1, Control 2, Meta 4, Shift 8.
    std::int32_t Modifiers(std::uint32_t eventFlags);

    nlohmann::json KeyEventParams(const browser::KeyEvent& event);

    // The protocol has no leaving move: a leaving move goes to a point
    // outside the view, which makes the page see the pointer leave.
    nlohmann::json MouseMoveParams(const browser::MouseEvent& event, bool mouseLeave);
    nlohmann::json MouseClickParams(const browser::MouseEvent& event, browser::MouseButton button, bool mouseUp,
                                    std::int32_t clickCount);
    // The engine's wheel deltas are positive for scrolling up and left; the
    // protocol's, like the page's, for scrolling down and right.
    nlohmann::json MouseWheelParams(const browser::MouseEvent& event, std::int32_t deltaX, std::int32_t deltaY);
}
