#pragma once

#include "Host/Public/GameAddress.h"

#include <cstdint>
#include <string>
#include <vector>

// The game's read of a train track file in the simulated game: the track
// reader allocates a buffer and runs its call site (0x6F5616), a real E8 call
// in the image, to the game's file read, which copies the file's text into
// the buffer and returns its length.
namespace host::sim
{
    class FakeTrackFile
    {
    public:
        struct Read
        {
            std::int32_t count = 0;
            // The buffer as far as one byte past what was read.
            std::vector<std::uint8_t> bytes;
        };

        static FakeTrackFile& Instance();

        // Places the file read and lays out the call site.
        void Install();

        // The game reads a track file with this text into a buffer with room
        // for `room` more bytes than the text; the buffer starts filled with
        // 0xCD, as fresh heap memory may.
        Read ReadTrackFile(const std::string& text, std::uint32_t room = 16);

        // The game's file read the call site calls.
        static constexpr GameAddress kFileRead = 0x538DB0;

    private:
        FakeTrackFile() = default;

        std::string text_;
    };
}
