/*
 * Returns the foreground window's handle value as a GameAddress number.
 */
#include "Host/Public/Window.h"

#include <windows.h>

#include <cstdint>

namespace host::window
{
    GameAddress GetForegroundWindow()
    {
        return static_cast<GameAddress>(reinterpret_cast<std::uintptr_t>(::GetForegroundWindow()));
    }
}
