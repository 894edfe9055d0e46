#pragma once

#include "Host/Public/GameAddress.h"

#include <cstddef>
#include <span>

// A reusable buffer in memory the game process can read, for bytes the system
// hands to game or SA:MP code (a rebuilt packet, say). It grows to the largest
// size asked for and is kept; each Assign overwrites the previous contents, so
// one buffer serves one thread.
class GameBuffer
{
public:
    GameBuffer() = default;
    ~GameBuffer();
    GameBuffer(const GameBuffer&) = delete;
    GameBuffer& operator=(const GameBuffer&) = delete;

    // Copies `bytes` in and returns where they are; throws std::bad_alloc
    // when the memory cannot be had.
    GameAddress Assign(std::span<const std::uint8_t> bytes);

private:
    GameAddress address_ = 0;
    std::size_t capacity_ = 0;
};
