#pragma once

#include <cstdint>

namespace host::input
{
    // GetAsyncKeyState's high bit: whether the key is held down right now.
    bool IsKeyDown(std::uint32_t virtualKey);

    // The keyboard layout of the calling thread: GetKeyboardLayout(0), whose
    // low 16 bits are the language identifier (1049 Russian, 1033 English).
    std::uint32_t KeyboardLayout();
}
