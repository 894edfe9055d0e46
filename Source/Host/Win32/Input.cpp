/*
 * Thin Win32 wrappers for the host's input layer: live key state, the keyboard layout, scan-code
 * mapping and the double-click time and area.
 */
#include "Host/Public/Input.h"

#include <windows.h>

#include <cstdint>

bool host::input::IsKeyDown(std::uint32_t virtualKey)
{
    // The high bit of the returned short is set while the key is held down at the moment of the
    // call.
    return (GetAsyncKeyState(static_cast<int>(virtualKey)) & 0x8000) != 0;
}

std::uint32_t host::input::KeyboardLayout()
{
    // An HKL is a handle-sized value; the layout is in its low 32 bits.
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(GetKeyboardLayout(0)));
}

std::uint16_t host::input::GetKeyState(std::uint32_t virtualKey)
{
    return static_cast<std::uint16_t>(::GetKeyState(static_cast<int>(virtualKey)));
}

std::uint32_t host::input::ScanCodeToVirtualKey(std::uint32_t scanCode)
{
    return MapVirtualKeyW(scanCode, MAPVK_VSC_TO_VK);
}

std::uint32_t host::input::DoubleClickTime()
{
    return GetDoubleClickTime();
}

host::input::DoubleClickSize host::input::DoubleClickArea()
{
    return {GetSystemMetrics(SM_CXDOUBLECLK), GetSystemMetrics(SM_CYDOUBLECLK)};
}
