#pragma once

#include "Host/Public/GameAddress.h"

namespace host::window
{
    // GetForegroundWindow: the window the user works with, as a handle value.
    GameAddress GetForegroundWindow();
}
