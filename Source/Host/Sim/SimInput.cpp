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

std::uint16_t host::input::GetKeyState(std::uint32_t virtualKey)
{
    const host::sim::Process& process = host::sim::Process::Current();
    return static_cast<std::uint16_t>((process.IsKeyDown(virtualKey) ? 0x8000 : 0) |
                                      (process.IsKeyToggled(virtualKey) ? 0x0001 : 0));
}

std::uint32_t host::input::ScanCodeToVirtualKey(std::uint32_t scanCode)
{
    // The scan codes of the US keyboard the simulated process has, as far as
    // the client asks: the two shift keys.
    switch (scanCode)
    {
    case 0x2A:
        return 0xA0; // VK_LSHIFT
    case 0x36:
        return 0xA1; // VK_RSHIFT
    default:
        return 0;
    }
}

std::uint32_t host::input::DoubleClickTime()
{
    // Windows' default.
    return 500;
}

host::input::DoubleClickSize host::input::DoubleClickArea()
{
    // Windows' default at 96 dots per inch.
    return {4, 4};
}
