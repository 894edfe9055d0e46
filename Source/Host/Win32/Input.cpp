#include "Host/Public/Input.h"

#include <windows.h>

bool host::input::IsKeyDown(std::uint32_t virtualKey)
{
    return (GetAsyncKeyState(static_cast<int>(virtualKey)) & 0x8000) != 0;
}
