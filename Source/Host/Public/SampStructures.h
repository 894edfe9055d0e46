#pragma once

#include "Host/Public/GameAddress.h"

#include <cstddef>
#include <cstdint>

// Structures of samp.dll the client passes or reads as a whole, laid out as
// the 32-bit SA:MP client has them.
namespace samp
{
    // RakNet's peer identifier, passed by value: IPv4 address and port.
    struct PlayerId
    {
        std::uint32_t binaryAddress;
        std::uint16_t port;
    };
    static_assert(sizeof(PlayerId) == 8);
    static_assert(offsetof(PlayerId, port) == 4);

    // A std::string of the Microsoft runtime SA:MP was built with: texts
    // shorter than 16 bytes live in the object, longer ones behind a pointer.
    struct MsvcString
    {
        union
        {
            char inlineText[16];
            GameAddress text;
        };
        std::uint32_t size;
        std::uint32_t capacity;

        static constexpr std::uint32_t kInlineCapacity = 15;
    };
    static_assert(sizeof(MsvcString) == 0x18);
    static_assert(offsetof(MsvcString, size) == 0x10);
    static_assert(offsetof(MsvcString, capacity) == 0x14);

    // The player pool's record of the local player, which SA:MP keeps packed
    // inside the pool. Read through its members.
    struct LocalPlayerRecord;
}
