#pragma once

#include "Host/Public/Hooks.h"

namespace host::sim
{
    // Runs the register-level hook placed at `address`, if any: what the real
    // process does when execution reaches a patched instruction.
    void PassRegisterHookPoint(GameAddress address, hooks::Registers& registers);
}
