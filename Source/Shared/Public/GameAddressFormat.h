#pragma once

#include "Host/Public/GameAddress.h"

#include <cstdint>

// A game address as a pointer, so that "{}" formats it the way pointers are
// written in the log (0x-prefixed hexadecimal).
inline const void* AsPointer(GameAddress address) noexcept
{
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address));
}
