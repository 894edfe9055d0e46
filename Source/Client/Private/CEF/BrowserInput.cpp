/*
 * Turns the game window's keyboard and mouse messages into the browser engine's key, move, click
 * and wheel events. Translate picks the event kind from the message. Key messages go through
 * KeyEvent, which adds the live modifier flags and, except for characters, the left or right side
 * of Shift, Control or Alt. Mouse messages take their position from lParam and the modifiers last.
 * Press keeps per-button state across calls, so presses close in time and place raise the click
 * count, and a later release reports that count.
 */
#include "Client/Private/CEF/BrowserInput.h"

#include "Host/Public/CodePage.h"
#include "Host/Public/Input.h"
#include "Host/Public/System.h"
#include "Host/Public/WindowMessages.h"

#include <cstdlib>
#include <string>

namespace
{
    namespace browser = host::browser;

    std::int32_t LowWord(std::int32_t value)
    {
        // Casting through int16 sign-extends the low half: lParam 0x0005FFFE gives x = -2, and
        // HighWord gives y = 5.
        return static_cast<std::int16_t>(value & 0xFFFF);
    }

    std::int32_t HighWord(std::int32_t value)
    {
        // The value is made unsigned before shifting so a negative input shifts in zeros; the
        // int16 cast then restores the sign of the high half.
        return static_cast<std::int16_t>((static_cast<std::uint32_t>(value) >> 16) & 0xFFFF);
    }

    bool Held(std::uint32_t virtualKey)
    {
        // The high bit of the key state is tested for held keys; Toggled tests the low bit, for
        // lock keys that are switched on.
        return (host::input::GetKeyState(virtualKey) & 0x8000) != 0;
    }

    bool Toggled(std::uint32_t virtualKey)
    {
        return (host::input::GetKeyState(virtualKey) & 0x0001) != 0;
    }

    // Left or right for the keys that are both.
    std::uint32_t SideFlags(std::uint32_t wParam, std::int32_t lParam)
    {
        if (wParam == host::vk::kShift)
        {
            // Generic Shift does not say which side, so bits 16 to 23 of lParam, the scan code,
            // are mapped to the specific key; a code that maps to neither side gives no flag.
            const std::uint32_t scanCode = (static_cast<std::uint32_t>(lParam) >> 16) & 0xFF;
            const std::uint32_t key = host::input::ScanCodeToVirtualKey(scanCode);
            if (key == host::vk::kLeftShift)
            {
                return browser::kEventFlagIsLeft;
            }
            if (key == host::vk::kRightShift)
            {
                return browser::kEventFlagIsRight;
            }
            return 0;
        }
        if (wParam == host::vk::kControl || wParam == host::vk::kMenu)
        {
            // Control and Alt are told apart by bit 24 of lParam: set means the right key, clear
            // the left.
            const bool extended = (static_cast<std::uint32_t>(lParam) & (1u << 24)) != 0;
            return extended ? browser::kEventFlagIsRight : browser::kEventFlagIsLeft;
        }
        return 0;
    }

    BrowserInput::Event KeyEvent(browser::KeyEventType type, std::uint32_t wParam, std::int32_t lParam)
    {
        BrowserInput::Event event;
        event.kind = BrowserInput::Kind::Key;
        event.key.type = type;
        event.key.windowsKeyCode = static_cast<std::int32_t>(wParam);
        event.key.nativeKeyCode = lParam;
        event.key.isSystemKey = false;
        event.key.modifiers = BrowserInput::CurrentModifiers();
        if (type == browser::KeyEventType::Char)
        {
            // A character message carries one byte in the low 8 bits of wParam. It is converted
            // through the ANSI code page, and the first UTF-16 unit serves as key code, character
            // and unmodified character alike, or 0 when conversion yields nothing.
            const char byte = static_cast<char>(wParam & 0xFF);
            const std::u16string wide = host::codepage::AnsiToWide(std::string_view(&byte, 1));
            const char16_t unit = wide.empty() ? u'\0' : wide.front();
            event.key.windowsKeyCode = unit;
            event.key.character = unit;
            event.key.unmodifiedCharacter = unit;
        }
        else
        {
            // Side flags are added only to raw key-down and key-up events; character events carry
            // just the current modifiers.
            event.key.modifiers |= SideFlags(wParam, lParam);
        }
        return event;
    }
}

std::uint32_t BrowserInput::CurrentModifiers()
{
    // Reads the live key and button state at call time, not the state when the message was posted;
    // lock keys count when toggled on, the others when held.
    std::uint32_t flags = 0;
    if (Toggled(host::vk::kCapital))
    {
        flags |= browser::kEventFlagCapsLockOn;
    }
    if (Held(host::vk::kShift))
    {
        flags |= browser::kEventFlagShiftDown;
    }
    if (Held(host::vk::kControl))
    {
        flags |= browser::kEventFlagControlDown;
    }
    if (Held(host::vk::kMenu))
    {
        flags |= browser::kEventFlagAltDown;
    }
    if (host::input::IsKeyDown(host::vk::kLeftButton))
    {
        flags |= browser::kEventFlagLeftMouseButton;
    }
    if (host::input::IsKeyDown(host::vk::kMiddleButton))
    {
        flags |= browser::kEventFlagMiddleMouseButton;
    }
    if (host::input::IsKeyDown(host::vk::kRightButton))
    {
        flags |= browser::kEventFlagRightMouseButton;
    }
    if (Toggled(host::vk::kNumLock))
    {
        flags |= browser::kEventFlagNumLockOn;
    }
    return flags;
}

BrowserInput::ButtonState& BrowserInput::State(browser::MouseButton button)
{
    return buttons_[static_cast<std::size_t>(button)];
}

std::int32_t BrowserInput::Press(browser::MouseButton button, std::int32_t x, std::int32_t y)
{
    ButtonState& state = State(button);
    const std::uint32_t now = host::system::TickCount();
    const host::input::DoubleClickSize area = host::input::DoubleClickArea();
    // A press repeats the previous one only if this button was pressed before, within the
    // double-click time and within the area's width and height of the last press. Unsigned tick
    // subtraction stays right across counter wraparound. Example: last press at tick 1000, now
    // 1300, double-click time 500, moved 2 px inside a 4 px area: the count goes from 1 to 2, and
    // a third such press gives 3.
    const bool repeated = state.pressed && now - state.lastPressTick <= host::input::DoubleClickTime() &&
                          std::abs(x - state.lastX) <= area.width && std::abs(y - state.lastY) <= area.height;
    state.clickCount = repeated ? state.clickCount + 1 : 1;
    state.pressed = true;
    // Every press, repeated or not, becomes the reference for the next one.
    state.lastPressTick = now;
    state.lastX = x;
    state.lastY = y;
    return state.clickCount;
}

std::optional<BrowserInput::Event> BrowserInput::Translate(std::uint32_t message, std::uint32_t wParam,
                                                           std::int32_t lParam)
{
    namespace wm = host::wm;
    Event event;
    // Coordinates are read from lParam for every message; key cases return before using them, and
    // the leave case overwrites them.
    event.mouse.x = LowWord(lParam);
    event.mouse.y = HighWord(lParam);
    switch (message)
    {
    case wm::kKeyDown:
    case wm::kSysKeyDown:
        // The system-key variants produce the same event types as the plain ones.
        return KeyEvent(browser::KeyEventType::RawKeyDown, wParam, lParam);
    case wm::kKeyUp:
    case wm::kSysKeyUp:
        return KeyEvent(browser::KeyEventType::KeyUp, wParam, lParam);
    case wm::kChar:
    case wm::kSysChar:
        return KeyEvent(browser::KeyEventType::Char, wParam, lParam);
    case wm::kMouseMove:
        event.kind = Kind::MouseMove;
        break;
    case wm::kMouseLeave:
        event.kind = Kind::MouseMove;
        event.mouseLeave = true;
        // A leave reports the last position stored through RememberPosition rather than what
        // lParam holds.
        event.mouse.x = lastX_;
        event.mouse.y = lastY_;
        break;
    case wm::kLeftButtonDown:
    case wm::kLeftButtonDouble:
    case wm::kRightButtonDown:
    case wm::kRightButtonDouble:
    case wm::kMiddleButtonDown:
    case wm::kMiddleButtonDouble:
        event.kind = Kind::MouseClick;
        event.button = message == wm::kLeftButtonDown || message == wm::kLeftButtonDouble    ? browser::MouseButton::Left
                       : message == wm::kRightButtonDown || message == wm::kRightButtonDouble ? browser::MouseButton::Right
                                                                                              : browser::MouseButton::Middle;
        // Double-click messages go through Press like single presses, so the count comes from this
        // class's own timing, not from the message kind.
        event.clickCount = Press(event.button, event.mouse.x, event.mouse.y);
        break;
    case wm::kLeftButtonUp:
    case wm::kRightButtonUp:
    case wm::kMiddleButtonUp: {
        event.kind = Kind::MouseClick;
        event.mouseUp = true;
        event.button = message == wm::kLeftButtonUp    ? browser::MouseButton::Left
                       : message == wm::kRightButtonUp ? browser::MouseButton::Right
                                                       : browser::MouseButton::Middle;
        const std::int32_t count = State(event.button).clickCount;
        // A release reports the count of that button's last press, so releasing the second press
        // of a double click sends 2; a button never pressed reports 1.
        event.clickCount = count != 0 ? count : 1;
        break;
    }
    case wm::kMouseWheel:
        event.kind = Kind::MouseWheel;
        // Only the sign of the wheel delta is kept: a high word of 120 or 360 gives 40, a negative
        // one gives -40, and zero also gives -40.
        event.deltaY = HighWord(static_cast<std::int32_t>(wParam)) > 0 ? 40 : -40;
        break;
    case wm::kMouseHorizontalWheel:
        event.kind = Kind::MouseWheel;
        event.deltaX = HighWord(static_cast<std::int32_t>(wParam)) > 0 ? 40 : -40;
        break;
    default:
        return std::nullopt;
    }
    // Only mouse events reach this point; key events got their modifiers in KeyEvent.
    event.mouse.modifiers = CurrentModifiers();
    return event;
}
