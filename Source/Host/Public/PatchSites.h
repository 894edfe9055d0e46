#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/PerBuild.h"

#include <cstdint>

// Places in the game's and SA:MP's code that the patches manager's patchers
// write to, named once for the patchers and for the simulated game's image.
namespace game::patch_sites
{
    // The game's table of streaming files (IMG archives) as its code names
    // it: operands holding the table's start, entry 0's flag byte (40 bytes
    // in), entry 0's stream handle (44 bytes in), the table's end, and the
    // handle field one entry past the end.
    namespace streaming_files
    {
        inline constexpr GameAddress kTableStart[] = {0x1567B94, 0x1567BBA, 0x5B82F1, 0x5B82FD,
                                                      0x4083E9,  0x40840B,  0x40843B, 0x408479};
        inline constexpr GameAddress kEntryFlag[] = {0x1567BE3, 0x408461, 0x4084A8};
        inline constexpr GameAddress kEntryHandle[] = {0x1567BD6, 0x15663E7, 0x4083C1, 0x40845B,
                                                       0x4084A2,  0x1560E68, 0x408FDC, 0x409D5A,
                                                       0x40CC54,  0x40CCC7,  0x40757F};
        inline constexpr GameAddress kTableEnd[] = {0x1567BA2, 0x5B8303, 0x4083FA, 0x40841A};
        inline constexpr GameAddress kHandlePastEnd[] = {0x4083DE};

        // The game's own table: 8 entries of 48 bytes.
        constexpr GameAddress kGameTable = 0x8E4098;
        constexpr std::uint32_t kGameEntries = 8;
        constexpr std::uint32_t kEntrySize = 48;
        constexpr std::uint32_t kFlagOffset = 40;
        constexpr std::uint32_t kHandleOffset = 44;
    }

    // The game's kill registry: operands holding its address, and the row
    // count the game's code loops over.
    namespace kills
    {
        inline constexpr GameAddress kTableOperands[] = {0x1564C2F, 0x43DF5F, 0x43DE70, 0x1561637};
        constexpr GameAddress kRowCountOperand = 0x156163C;

        // The game's own registry: 800 rows of two 16-bit counters.
        constexpr GameAddress kGameTable = 0x969A50;
        constexpr std::uint32_t kGameRows = 800;
    }

    // A conditional jump before the main window's creation, made a short
    // jump (EB).
    constexpr GameAddress kWindowShortJump = 0x746225;

    // With SA:MP's audio archive off: game routines made to return at once,
    // and a 5-byte call made no-operations.
    inline constexpr GameAddress kAudioRoutines[] = {0x5893B0, 0x58D9A0, 0x58D7D0, 0x5890A0, 0x589190, 0x589270};
    constexpr GameAddress kAudioCall = 0x58F607;

    // Where ECX is made 1 when it is 0 (a register-level hook).
    constexpr GameAddress kEcxAtLeastOne = 0x4F02D3;

    // Five bytes that become `mov eax, 900h`.
    constexpr GameAddress kLoadEax = 0x74754A;

    // Inside the game's RenderWare set-up, where it has made its camera: ESI
    // holds the camera, ECX the camera's parent frame, EAX its depth raster.
    constexpr GameAddress kCameraSetUp = 0x5BD659;
    // The camera's frame buffer (a raster whose first word is its parent).
    constexpr std::uint32_t kCameraFrameBuffer = 0x60;
}

namespace samp::patch_sites
{
    // A run of bytes of samp.dll made no-operations.
    struct NopRun
    {
        PerBuild offsets;
        std::uint32_t length;
    };

    // A routine made to return at once.
    inline constexpr Code kIdleRoutine{{0xA52B0, 0xAA130}};

    // SA:MP's use of its audio archive: a short jump at this place ...
    inline constexpr Global<std::uint8_t> kAudioArchive{"samp.saa disabling patch", {0x5F06C, 0x6240C}};
    // ... these runs of no-operations next to it ...
    inline constexpr NopRun kAudioArchiveRuns[] = {
        {{0x2509C8, 0xE407}, 6},
        {{0x246915, 0xE412}, 6},
        {{0xB2467, 0xB8127}, 2},
    };
    // ... and, after the game's routines, these.
    inline constexpr NopRun kAudioCallRuns[] = {
        {{0x5DB2B, 0x60ECB}, 5},
        {{0x5E1F0, 0x61590}, 5},
        {{0x5D431, 0x607C9}, 18},
    };

    // One change of its own per build.
    constexpr std::uint32_t kBuild0Byte = 0x9D9D1;
    constexpr std::uint8_t kBuild0ByteValue = 0x8B;
    constexpr std::uint32_t kBuild1Bytes = 0xA1F60;
}
