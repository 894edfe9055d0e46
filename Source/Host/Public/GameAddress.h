#pragma once

#include <cstdint>

// An address in the 32-bit game process: game and samp.dll code and data,
// pointer fields of game structures, handles. On the simulated host the game's
// memory lives at the same numeric addresses, so the value is usable there too.
using GameAddress = std::uint32_t;
