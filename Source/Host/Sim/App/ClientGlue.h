#pragma once

#include "Host/Sim/Scenario/Runner.h"

namespace host::sim
{
    // The system's DLL entry and the hand-overs the simulated game performs.
    ClientGlue MakeClientGlue();
}
