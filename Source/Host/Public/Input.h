#pragma once

#include <cstdint>

namespace host::input
{
    // GetAsyncKeyState's high bit: whether the key is held down right now.
    bool IsKeyDown(std::uint32_t virtualKey);

    // GetKeyState: the high bit (0x8000) set while the key is held in the
    // thread's message state, the low bit (0x0001) while a toggle key (caps
    // lock, num lock) is on.
    std::uint16_t GetKeyState(std::uint32_t virtualKey);

    // MapVirtualKeyW with MAPVK_VSC_TO_VK: the virtual key of a scan code, 0
    // for none. Told apart left and right: the shift keys give VK_LSHIFT and
    // VK_RSHIFT.
    std::uint32_t ScanCodeToVirtualKey(std::uint32_t scanCode);

    // GetDoubleClickTime: the most milliseconds between the presses of a
    // double click.
    std::uint32_t DoubleClickTime();

    // GetSystemMetrics SM_CXDOUBLECLK and SM_CYDOUBLECLK: how far apart the
    // presses of a double click may be.
    struct DoubleClickSize
    {
        std::int32_t width;
        std::int32_t height;
    };
    DoubleClickSize DoubleClickArea();

    // The keyboard layout of the calling thread: GetKeyboardLayout(0), whose
    // low 16 bits are the language identifier (1049 Russian, 1033 English).
    std::uint32_t KeyboardLayout();
}
