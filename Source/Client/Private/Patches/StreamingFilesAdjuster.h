#pragma once

#include "Host/Public/GameAddress.h"
#include "Shared/Public/Singleton.h"

#include <cstdint>

// Gives the game's streaming code a table of 12 streaming files (IMG
// archives) in place of its own 8, so that the custom archive finds a place.
// Each entry is 48 bytes: a 40-character name, the flag that the archive is
// not the player archive, and at 44 the stream handle (-1 while none is
// open).
class StreamingFilesAdjuster
{
    friend class Singleton<StreamingFilesAdjuster>;

public:
    static constexpr std::uint32_t kEntries = 12;
    static constexpr std::uint32_t kEntrySize = 48;
    static constexpr std::uint32_t kFlagOffset = 40;
    static constexpr std::uint32_t kHandleOffset = 44;
    static constexpr std::uint32_t kSize = kEntries * kEntrySize;

    // Every place of the game's code that names its own table names this one
    // instead, at the same offset.
    void ApplyPatches();

    GameAddress Table() const noexcept
    {
        return table_;
    }

private:
    StreamingFilesAdjuster() = default;
    void Initialize();
    // The game's streaming code keeps using the table.
    void Terminate() {}

    GameAddress table_ = 0;
};
