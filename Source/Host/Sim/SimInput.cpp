#include "Host/Public/Input.h"

#include "Host/Sim/World/Process.h"

bool host::input::IsKeyDown(std::uint32_t virtualKey)
{
    return host::sim::Process::Current().IsKeyDown(virtualKey);
}

std::uint32_t host::input::KeyboardLayout()
{
    return host::sim::Process::Current().KeyboardLayout();
}
