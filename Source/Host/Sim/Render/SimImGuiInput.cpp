/*
 * Turns Win32-style window messages into Dear ImGui input events: mouse position, buttons, wheels,
 * keys with their modifiers, focus and UTF-16 characters. Handle keeps no state of its own; each
 * message only queues events on the ImGuiIO it is given. Messages it does not list are ignored,
 * and it returns 0 for every message.
 */
#include "Host/Sim/Render/SimImGuiInput.h"

#include "Host/Public/WindowMessages.h"

#include <imgui.h>

#include <cfloat>

namespace host::sim::imgui_input
{
    namespace
    {
        // One wheel notch: a delta of 120 scrolls by 1.0 and 240 by 2.0.
        constexpr float kWheelDelta = 120.0f;

        // The low 16 bits taken as signed, so 0xFFFF gives -1 for a pointer left of or above the
        // window; lParam 0x00C80064 gives x = 100.
        std::int16_t Low(std::uint32_t value)
        {
            return static_cast<std::int16_t>(value & 0xFFFF);
        }

        // The high 16 bits taken as signed: 0x00C80064 gives 200, and a wheel word of 0xFF88 gives
        // -120.
        std::int16_t High(std::uint32_t value)
        {
            return static_cast<std::int16_t>(value >> 16);
        }

        // The Dear ImGui key of a virtual key, for the keys the client's
        // windows use; ImGuiKey_None for the rest.
        ImGuiKey KeyOf(std::uint32_t virtualKey)
        {
            // Digit and letter virtual keys equal their upper-case ASCII codes, so the offset from
            // '0' or 'A' picks the key; lower-case codes are not mapped.
            if (virtualKey >= '0' && virtualKey <= '9')
            {
                return static_cast<ImGuiKey>(ImGuiKey_0 + static_cast<int>(virtualKey - '0'));
            }
            if (virtualKey >= 'A' && virtualKey <= 'Z')
            {
                return static_cast<ImGuiKey>(ImGuiKey_A + static_cast<int>(virtualKey - 'A'));
            }
            // The twelve codes 0x70 to 0x7B map in order onto the consecutive ImGuiKey values from
            // F1 to F12.
            if (virtualKey >= 0x70 && virtualKey <= 0x7B)
            {
                return static_cast<ImGuiKey>(ImGuiKey_F1 + static_cast<int>(virtualKey - 0x70));
            }
            switch (virtualKey)
            {
            case 0x08: return ImGuiKey_Backspace;
            case 0x09: return ImGuiKey_Tab;
            case 0x0D: return ImGuiKey_Enter;
            // Shift, Ctrl and Alt without a side are reported as the left-hand key.
            case 0x10: return ImGuiKey_LeftShift;
            case 0x11: return ImGuiKey_LeftCtrl;
            case 0x12: return ImGuiKey_LeftAlt;
            case 0x1B: return ImGuiKey_Escape;
            case 0x20: return ImGuiKey_Space;
            case 0x21: return ImGuiKey_PageUp;
            case 0x22: return ImGuiKey_PageDown;
            case 0x23: return ImGuiKey_End;
            case 0x24: return ImGuiKey_Home;
            case 0x25: return ImGuiKey_LeftArrow;
            case 0x26: return ImGuiKey_UpArrow;
            case 0x27: return ImGuiKey_RightArrow;
            case 0x28: return ImGuiKey_DownArrow;
            case 0x2D: return ImGuiKey_Insert;
            case 0x2E: return ImGuiKey_Delete;
            default: return ImGuiKey_None;
            }
        }

        // The modifier a virtual key holds, as the Win32 back end keeps them.
        ImGuiKey ModifierOf(std::uint32_t virtualKey)
        {
            // The ImGuiMod_ values are passed to AddKeyEvent like keys, which keeps io.KeyMods in
            // step with the press.
            switch (virtualKey)
            {
            case 0x10: return ImGuiMod_Shift;
            case 0x11: return ImGuiMod_Ctrl;
            case 0x12: return ImGuiMod_Alt;
            default: return ImGuiKey_None;
            }
        }

        // Codes of 256 and above are outside the virtual key range and are dropped. A modifier key
        // sends its modifier event first and then its key event, so Shift updates both
        // ImGuiMod_Shift and LeftShift.
        void Key(ImGuiIO& io, std::uint32_t virtualKey, bool down)
        {
            if (virtualKey >= 256)
            {
                return;
            }
            if (const ImGuiKey modifier = ModifierOf(virtualKey); modifier != ImGuiKey_None)
            {
                io.AddKeyEvent(modifier, down);
            }
            if (const ImGuiKey key = KeyOf(virtualKey); key != ImGuiKey_None)
            {
                io.AddKeyEvent(key, down);
                // Records the virtual key as native data, with -1 for an unknown scan code.
                io.SetKeyEventNativeData(key, static_cast<int>(virtualKey), -1);
            }
        }
    }

    std::int32_t Handle(ImGuiIO& io, std::uint32_t message, std::uint32_t wParam, std::int32_t lParam)
    {
        // lParam is read as unsigned so that Low and High see its raw bits.
        const auto position = static_cast<std::uint32_t>(lParam);
        switch (message)
        {
        case wm::kMouseMove:
            io.AddMousePosEvent(Low(position), High(position));
            break;
        case wm::kMouseLeave:
            // -FLT_MAX on both axes tells Dear ImGui that the mouse is not over the window.
            io.AddMousePosEvent(-FLT_MAX, -FLT_MAX);
            break;
        case wm::kLeftButtonDown:
        // A double click counts as a press; Dear ImGui detects double clicks from the press timing
        // itself.
        case wm::kLeftButtonDouble:
        case wm::kLeftButtonUp:
            io.AddMouseButtonEvent(ImGuiMouseButton_Left, message != wm::kLeftButtonUp);
            break;
        case wm::kRightButtonDown:
        case wm::kRightButtonDouble:
        case wm::kRightButtonUp:
            io.AddMouseButtonEvent(ImGuiMouseButton_Right, message != wm::kRightButtonUp);
            break;
        case wm::kMiddleButtonDown:
        case wm::kMiddleButtonDouble:
        case wm::kMiddleButtonUp:
            io.AddMouseButtonEvent(ImGuiMouseButton_Middle, message != wm::kMiddleButtonUp);
            break;
        case wm::kExtraButtonDown:
        case wm::kExtraButtonDouble:
        case wm::kExtraButtonUp:
            // The high word of wParam names the extra button: 1 becomes mouse button 3 and any
            // other value button 4.
            io.AddMouseButtonEvent(High(wParam) == 1 ? 3 : 4, message != wm::kExtraButtonUp);
            break;
        case wm::kMouseWheel:
            io.AddMouseWheelEvent(0.0f, static_cast<float>(High(wParam)) / kWheelDelta);
            break;
        case wm::kMouseHorizontalWheel:
            // The horizontal delta is negated: a message delta of +120 becomes -1.0.
            io.AddMouseWheelEvent(-static_cast<float>(High(wParam)) / kWheelDelta, 0.0f);
            break;
        case wm::kKeyDown:
        case wm::kSysKeyDown:
        case wm::kKeyUp:
        case wm::kSysKeyUp:
            // System key messages count as key messages too, so Alt combinations reach Dear ImGui.
            Key(io, wParam, message == wm::kKeyDown || message == wm::kSysKeyDown);
            break;
        case wm::kSetFocus:
        case wm::kKillFocus:
            io.AddFocusEvent(message == wm::kSetFocus);
            break;
        case wm::kChar:
            // UTF-16 units as Windows delivers them; a pair is joined by
            // Dear ImGui.
            if (wParam > 0 && wParam < 0x10000)
            {
                io.AddInputCharacterUTF16(static_cast<ImWchar16>(wParam));
            }
            break;
        default:
            break;
        }
        // The result is 0 for every message, handled or not.
        return 0;
    }
}
