/*
 * Reports the foreground window held in the simulated process's state.
 */
#include "Host/Public/Window.h"

#include "Host/Sim/World/Process.h"

namespace host::window
{
    GameAddress GetForegroundWindow()
    {
        return sim::Process::Current().foregroundWindow;
    }
}
