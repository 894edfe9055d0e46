#pragma once

#include "Host/Public/GameAddress.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace host::sim
{
    // Read-write memory for an object of the simulated game, zeroed; throws
    // std::bad_alloc when the arena is full.
    GameAddress AllocateObject(std::size_t size);

    // A copy of bytes in game memory for the length of a call that takes
    // them by address, freed with the owner.
    class GameBytes
    {
    public:
        explicit GameBytes(std::span<const std::uint8_t> bytes);
        // A NUL-terminated text.
        explicit GameBytes(std::string_view text);
        ~GameBytes();
        GameBytes(const GameBytes&) = delete;
        GameBytes& operator=(const GameBytes&) = delete;

        GameAddress Address() const noexcept
        {
            return address_;
        }

    private:
        GameAddress address_ = 0;
    };
}
