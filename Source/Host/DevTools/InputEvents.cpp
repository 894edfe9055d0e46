/*
 * Turns the engine's key and mouse events into parameter objects for the DevTools
 * Input.dispatchKeyEvent and Input.dispatchMouseEvent commands. Key events get a type name, the
 * modifier mask and the virtual key codes. Char events add their text, and the others add a DOM
 * key name and location taken from the key code and flags. The mouse builders share MouseBase for
 * position, modifiers and held buttons, then set the move, click or wheel fields on top.
 */
#include "Host/DevTools/InputEvents.h"

#include "Shared/Public/Utf8Codec.h"

#include <string>
#include <string_view>

namespace
{
    using Json = nlohmann::json;
    namespace browser = host::browser;

    struct KeyName
    {
        std::int32_t code;
        std::string_view name;
    };

    // DOM key names of the virtual keys that type no character.
    constexpr KeyName kKeyNames[] = {
        {0x08, "Backspace"}, {0x09, "Tab"},        {0x0D, "Enter"},      {0x10, "Shift"},     {0x11, "Control"},
        {0x12, "Alt"},       {0x13, "Pause"},      {0x14, "CapsLock"},   {0x1B, "Escape"},    {0x20, " "},
        {0x21, "PageUp"},    {0x22, "PageDown"},   {0x23, "End"},        {0x24, "Home"},      {0x25, "ArrowLeft"},
        {0x26, "ArrowUp"},   {0x27, "ArrowRight"}, {0x28, "ArrowDown"},  {0x2D, "Insert"},    {0x2E, "Delete"},
        {0x5B, "Meta"},      {0x5C, "Meta"},       {0x5D, "ContextMenu"}, {0x90, "NumLock"},  {0x91, "ScrollLock"},
    };

    // Tries the table first, then the F-key, digit and letter ranges; an empty result makes the
    // caller leave "key" out.
    std::string KeyOf(const browser::KeyEvent& event)
    {
        const std::int32_t code = event.windowsKeyCode;
        for (const KeyName& key : kKeyNames)
        {
            if (key.code == code)
            {
                return std::string(key.name);
            }
        }
        // F-keys are consecutive codes: 0x73 gives "F" + (0x73 - 0x70 + 1) = "F4", and 0x87 gives
        // "F24".
        if (code >= 0x70 && code <= 0x87)
        {
            return "F" + std::to_string(code - 0x70 + 1);
        }
        if (code >= 0x30 && code <= 0x39)
        {
            // Digit key codes equal their ASCII characters, so 0x35 is "5"; Shift is not applied
            // here.
            return std::string(1, static_cast<char>(code));
        }
        if (code >= 0x41 && code <= 0x5A)
        {
            // Shift and Caps Lock cancel each other: Shift with Caps Lock on gives true != true,
            // so lower case.
            const bool upper = ((event.modifiers & browser::kEventFlagShiftDown) != 0) !=
                               ((event.modifiers & browser::kEventFlagCapsLockOn) != 0);
            // Letter codes are ASCII capitals; adding 'a' - 'A' (32) gives lower case, so 0x41
            // becomes "a".
            return std::string(1, static_cast<char>(upper ? code : code + ('a' - 'A')));
        }
        return {};
    }

    std::string_view KeyType(browser::KeyEventType type)
    {
        switch (type)
        {
        case browser::KeyEventType::RawKeyDown:
            return "rawKeyDown";
        case browser::KeyEventType::KeyDown:
            return "keyDown";
        case browser::KeyEventType::KeyUp:
            return "keyUp";
        case browser::KeyEventType::Char:
            return "char";
        }
        // Reached only for a value outside the four enumerators.
        return "rawKeyDown";
    }

    // One UTF-16 unit as UTF-8; a lone surrogate becomes U+FFFD.
    std::string UnitText(char16_t unit)
    {
        // A lone surrogate half has no UTF-8 form. Each call sees one unit, so both halves of a
        // pair arriving in separate Char events become U+FFFD.
        const char32_t codePoint = unit >= 0xD800 && unit <= 0xDFFF ? U'\uFFFD' : unit;
        std::uint8_t bytes[4];
        // Encode returns one past the last byte written; one code point needs at most the 4 bytes
        // of the buffer.
        const std::uint8_t* end = utf8::Encode(std::u32string_view(&codePoint, 1), bytes);
        return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(end - bytes));
    }

    // Buttons held, as the protocol counts them: left 1, right 2, middle 4.
    std::int32_t Buttons(std::uint32_t flags)
    {
        return ((flags & browser::kEventFlagLeftMouseButton) != 0 ? 1 : 0) |
               ((flags & browser::kEventFlagRightMouseButton) != 0 ? 2 : 0) |
               ((flags & browser::kEventFlagMiddleMouseButton) != 0 ? 4 : 0);
    }

    Json MouseBase(std::string_view type, const browser::MouseEvent& event)
    {
        // Held buttons come from the same flag word as the modifiers.
        return Json{{"type", type},
                    {"x", event.x},
                    {"y", event.y},
                    {"modifiers", host::devtools::Modifiers(event.modifiers)},
                    {"buttons", Buttons(event.modifiers)}};
    }
}

std::int32_t host::devtools::Modifiers(std::uint32_t flags)
{
    // For example, Control with Shift gives 2 | 8 = 10.
    return ((flags & browser::kEventFlagAltDown) != 0 ? 1 : 0) |
           ((flags & browser::kEventFlagControlDown) != 0 ? 2 : 0) |
           ((flags & browser::kEventFlagCommandDown) != 0 ? 4 : 0) |
           ((flags & browser::kEventFlagShiftDown) != 0 ? 8 : 0);
}

nlohmann::json host::devtools::KeyEventParams(const browser::KeyEvent& event)
{
    Json params{{"type", KeyType(event.type)},
                {"modifiers", Modifiers(event.modifiers)},
                {"windowsVirtualKeyCode", event.windowsKeyCode},
                {"nativeVirtualKeyCode", event.nativeKeyCode},
                {"isSystemKey", event.isSystemKey}};
    if (event.type == browser::KeyEventType::Char)
    {
        // Both texts come from single UTF-16 units, so each is one character or U+FFFD.
        params["text"] = UnitText(event.character);
        params["unmodifiedText"] = UnitText(event.unmodifiedCharacter);
        // The page's key events name the character they type.
        params["key"] = params["text"];
    }
    else
    {
        const std::string key = KeyOf(event);
        if (!key.empty())
        {
            // Left out for keys KeyOf cannot name.
            params["key"] = key;
        }
        // Keypad wins over left or right; the numbers are the DOM location values (1 left, 2
        // right, 3 numpad). With no flag, "location" is absent.
        if ((event.modifiers & browser::kEventFlagIsKeyPad) != 0)
        {
            params["location"] = 3;
        }
        else if ((event.modifiers & browser::kEventFlagIsLeft) != 0)
        {
            params["location"] = 1;
        }
        else if ((event.modifiers & browser::kEventFlagIsRight) != 0)
        {
            params["location"] = 2;
        }
    }
    return params;
}

nlohmann::json host::devtools::MouseMoveParams(const browser::MouseEvent& event, bool mouseLeave)
{
    Json params = MouseBase("mouseMoved", event);
    if (mouseLeave)
    {
        // Only the position changes; modifiers and buttons keep the event's values.
        params["x"] = -1;
        params["y"] = -1;
    }
    return params;
}

nlohmann::json host::devtools::MouseClickParams(const browser::MouseEvent& event, browser::MouseButton button,
                                                bool mouseUp, std::int32_t clickCount)
{
    Json params = MouseBase(mouseUp ? "mouseReleased" : "mousePressed", event);
    // Any button other than Left or Middle is sent as "right".
    params["button"] = button == browser::MouseButton::Left     ? "left"
                       : button == browser::MouseButton::Middle ? "middle"
                                                                : "right";
    params["clickCount"] = clickCount;
    return params;
}

nlohmann::json host::devtools::MouseWheelParams(const browser::MouseEvent& event, std::int32_t deltaX,
                                                std::int32_t deltaY)
{
    Json params = MouseBase("mouseWheel", event);
    // An engine deltaY of 120 is sent as -120.
    params["deltaX"] = -deltaX;
    params["deltaY"] = -deltaY;
    return params;
}
