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

    // RakNet's BitStream object as SA:MP's RakNet lays it out: the bits used,
    // the bits the buffer holds, the read offset in bits, the buffer, whether
    // the buffer is the stream's own heap copy, and the inline buffer used for
    // short streams.
    struct RakNetBitStream
    {
        std::int32_t numberOfBitsUsed;
        std::int32_t numberOfBitsAllocated;
        std::int32_t readOffset;
        GameAddress data;
        bool copyData;
        std::uint8_t stackData[256];
    };
    static_assert(offsetof(RakNetBitStream, numberOfBitsUsed) == 0x0);
    static_assert(offsetof(RakNetBitStream, readOffset) == 0x8);
    static_assert(offsetof(RakNetBitStream, data) == 0xC);
    static_assert(offsetof(RakNetBitStream, copyData) == 0x10);
    static_assert(offsetof(RakNetBitStream, stackData) == 0x11);

    // A received packet as SA:MP's RakNet allocates it: the sender, the
    // payload's length in bytes and in bits, and the payload, whose first byte
    // is the packet identifier.
#pragma pack(push, 1)
    struct Packet
    {
        std::uint16_t playerIndex;
        std::uint32_t binaryAddress;
        std::uint16_t port;
        std::uint32_t length;
        std::uint32_t bitSize;
        GameAddress data;
        std::uint8_t deleteData;
    };
#pragma pack(pop)
    static_assert(offsetof(Packet, length) == 0x8);
    static_assert(offsetof(Packet, bitSize) == 0xC);
    static_assert(offsetof(Packet, data) == 0x10);

    // The player pool's record of the local player, which SA:MP keeps packed
    // inside the pool. Read through its members.
    struct LocalPlayerRecord;
}
