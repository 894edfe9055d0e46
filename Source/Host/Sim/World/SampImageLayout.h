#pragma once

#include "Host/Public/GameAddress.h"

#include <cstdint>

// Where the simulated samp.dll keeps what no descriptor places: the code of
// methods reached only through method tables and of functions reached only
// through call sites, and the method tables themselves, which lie in the
// image's read-only data. Offsets from the module's base.
namespace host::sim::samp_image
{
    // Method bodies of one class lie this many bytes apart.
    constexpr std::uint32_t kMethodCodeStride = 0x10;

    // RakClientInterface: 64 methods.
    constexpr std::uint32_t kRakClientCode = 0xF0000;
    constexpr std::uint32_t kRakClientTable = 0x300000;
    constexpr std::uint32_t kRakClientMethods = 64;

    // The object SA:MP's chat window holds at 0x11E: 32 methods.
    constexpr std::uint32_t kChatObjectCode = 0xF1000;
    constexpr std::uint32_t kChatObjectTable = 0x301000;
    constexpr std::uint32_t kChatObjectMethods = 32;

    // The command window dialog's handler of window messages, which the
    // window procedure's message call site calls.
    constexpr std::uint32_t kMessageHandler = 0xF2000;

    // SA:MP's own chat and status messages (English, ANSI), one after the
    // other in the image's read-only data.
    constexpr std::uint32_t kMessageTexts = 0x310000;

    // The body of slot `slot` of a class whose code starts at base + `codeOffset`.
    constexpr GameAddress MethodBody(GameAddress base, std::uint32_t codeOffset, std::uint32_t slot)
    {
        return base + codeOffset + slot * kMethodCodeStride;
    }

    // Writes a method table of `count` entries at base + `table`, each the
    // body of its slot, and leaves its pages read-only; returns its address.
    GameAddress WriteMethodTable(GameAddress base, std::uint32_t table, std::uint32_t codeOffset, std::uint32_t count);
}
