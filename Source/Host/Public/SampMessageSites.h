/*
 * Tables, for each chat or status message of samp.dll, the offsets from the module base of the
 * 4-byte fields that hold that message's address, with one row of up to three offsets per
 * recognised build. MessageSites keeps both rows in a fixed array indexed by the build's index
 * from kBuilds, and ForBuild returns a row after checking that index. Entries left out of an
 * initialiser are zero, so a reader of a row skips zeros. A row of all zeros means the message is
 * absent from that build.
 */
#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/PerBuild.h"

#include <array>
#include <cstdint>
#include <stdexcept>

// Where samp.dll's code takes the address of one of its own chat and status
// messages: each site is a 4-byte little-endian field (the operand of an
// instruction, or a table entry) holding the message's address. A message has
// up to three sites per build; 0 marks an unused place, and a message with
// no site in a build does not exist there. Offsets from the module's base.
namespace samp::message_sites
{
    struct MessageSites
    {
        // Three is the most sites any message has in one build, as kJoiningGame and kConnectedTo
        // have for build 0; a message needing a fourth site would need this raised too.
        static constexpr std::size_t kMostSites = 3;
        using Offsets = std::array<std::uint32_t, kMostSites>;

        // Row 0 is build "0.3.7" and row 1 is "0.3.7-R3-1"; the array is value-initialised, so
        // unlisted places read 0.
        std::array<Offsets, kBuilds.size()> byBuild{};

        // The places for a build, zeros included.
        constexpr const Offsets& ForBuild(int build) const
        {
            // Any index other than 0 or 1 throws std::out_of_range; in a constant expression the
            // throw stops compilation instead.
            if (build < 0 || build >= static_cast<int>(kBuilds.size()))
            {
                throw std::out_of_range("no such SA:MP build");
            }
            return byBuild[static_cast<std::size_t>(build)];
        }
    };

    // Brace elision fills the rows in order: build 0 gets {0x3E11, 0x3EAC, 0} and build 1 gets
    // {0x3E21, 0x3EBC, 0}.
    inline constexpr MessageSites kWorldBoundary{{{{0x3E11, 0x3EAC}, {0x3E21, 0x3EBC}}}};
    // Sites are not paired across builds: build 0 has two here and build 1 has one.
    inline constexpr MessageSites kConnecting{{{{0x28E3B2, 0x2EEDAF}, {0x85FE}}}};
    inline constexpr MessageSites kEncryptionFailed{{{{0x8856}, {0x89E6, 0xAFF8}}}};
    inline constexpr MessageSites kBanned{{{{0x8876, 0xAE36}, {0x8A06, 0xAFE3}}}};
    inline constexpr MessageSites kConnected{{{{0x8896}, {0x8A26}}}};
    inline constexpr MessageSites kServerFull{{{{0x88B7, 0xAE5B}, {0x8A47, 0xB008}}}};
    inline constexpr MessageSites kServerClosedConnection{{{{0x88E7}, {0x8A77}}}};
    inline constexpr MessageSites kWrongPassword{{{{0x8927, 0xAE7C}, {0x8AB7, 0xB029}}}};
    inline constexpr MessageSites kServerNotResponding{{{{0x8967, 0xAE9B}, {0x8AF7, 0xB045}}}};
    inline constexpr MessageSites kAfkStatusOff{{{{0x89D8}, {0x8B68}}}};
    inline constexpr MessageSites kAfkStatusOn{{{{0x89A3}, {0x8B33}}}};
    inline constexpr MessageSites kServerRestarting{{{{0xA23C}, {0xA3C5}}}};
    inline constexpr MessageSites kConnectionLostReconnecting{{{{0xA81D}, {0xA9AA}}}};
    inline constexpr MessageSites kConnectionLost{{{{0x26A75}, {0x29E25}}}};
    inline constexpr MessageSites kJoiningGame{{{{0x282268, 0x293265, 0x308265}, {0xAB11}}}};
    inline constexpr MessageSites kRejectedNoSlot{{{{0x2AC46B, 0x2AE433, 0x2C4623}, {0x102CC}}}};
    inline constexpr MessageSites kRejectedModVersion{{{{0x26E071}, {0x102C0}}}};
    inline constexpr MessageSites kAltF4ToQuit{{{{0x28DA0C}, {0x102A7}}}};
    inline constexpr MessageSites kNicknameCharacters{{{{0x284496}, {0x10296}}}};
    inline constexpr MessageSites kNicknameLength{{{{0x285245}, {0x10285}}}};
    inline constexpr MessageSites kRejectedNickname{{{{0x29A313}, {0x10275}}}};
    inline constexpr MessageSites kRejectedVersion{{{{0x27375A}, {0x10264}}}};
    inline constexpr MessageSites kConnectedTo{{{{0x24CE75, 0x2747F1, 0x2CF150}, {0x1074B}}}};
    inline constexpr MessageSites kSpawnFailed{{{{0xA18DC}, {0x10965}}}};
    // The empty row makes every build-0 place 0, so this message exists only in build 1.
    inline constexpr MessageSites kUnknownSkin{{{{}, {0x18B6A}}}};
    inline constexpr MessageSites kTextDrawTooLarge{{{{0x19415}, {0x1C6E5}}}};
    inline constexpr MessageSites kVehicleNotRemoved{{{{0x1B5AD}, {0x1E94D}}}};
    inline constexpr MessageSites kAudioMessagesOn{{{{0x64BF3}, {0x68053}}}};
    inline constexpr MessageSites kAudioMessagesOff{{{{0x64C17}, {0x68077}}}};
    inline constexpr MessageSites kMemoryUse{{{{0x64C4D}, {0x6814D}}}};
    inline constexpr MessageSites kInterior{{{{0x6537B}, {0x6887B}}}};
    inline constexpr MessageSites kFontSizeRange{{{{0x64B34}, {0x67F94}}}};
    inline constexpr MessageSites kHeadMovementOn{{{{0x64D59}, {0x68259}}}};
    inline constexpr MessageSites kHeadMovementOff{{{{0x64D25}, {0x68225}}}};
    inline constexpr MessageSites kFrameLimit{{{{0x64CBE}, {0x681BE}}}};
    inline constexpr MessageSites kInvalidFrameCount{{{{0x64CD6}, {0x681D6}}}};
    inline constexpr MessageSites kVehiclePositionSaved{{{{0x64FCB, 0x64E78}, {0x684CB, 0x68378}}}};
    inline constexpr MessageSites kPositionSaved{{{{0x6507B, 0x64EEE}, {0x6857B, 0x683EE}}}};
    // Like kUnknownSkin, this message is present in build 1 only, and kLinksOn below is the same.
    inline constexpr MessageSites kLinksOff{{{{}, {0x680C3}}}};
    inline constexpr MessageSites kLinksOn{{{{}, {0x680E7}}}};
    inline constexpr MessageSites kVehicleDebugLabel{{{{0x712CF}, {0x751BF}}}};
    inline constexpr MessageSites kClientStarted{{{{0x838A, 0x2647C9, 0x307432}, {0x83FA, 0xB7C5}}}};
    inline constexpr MessageSites kScreenshotFailed{{{{0x710EE}, {0x74FDE}}}};
    inline constexpr MessageSites kScreenshotSaved{{{{0x710D8}, {0x74FC8}}}};
}
