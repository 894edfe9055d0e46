#pragma once

#include <cstdint>

namespace host::input
{
    // GetAsyncKeyState's high bit: whether the key is held down right now.
    bool IsKeyDown(std::uint32_t virtualKey);
}
