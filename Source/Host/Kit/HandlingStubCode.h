#pragma once

#include "Host/Public/HandlingStubs.h"

#include <cstdint>
#include <vector>

namespace kit
{
    // The x86-32 code of a handling stub. It runs wherever it is placed: the
    // continuation is reached by PUSH imm32 / RET and calls go through a
    // register. Calls are made on a 16-byte aligned stack.
    std::vector<std::uint8_t> BuildHandlingStub(const host::handling_stubs::Stub& stub);
}
