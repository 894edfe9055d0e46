/*
 * Redirects the game's call that reads a train track file. The replacement calls the original
 * reader through the address that RedirectCall saved, then writes a line feed just past the bytes
 * read, so the last line always ends with one.
 */
#include "Client/Private/Patches/ReadAndInterpretTrackFilePatch.h"

#include "Host/Public/Boundary.h"
#include "Host/Public/Code.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Shared/Public/GameAddressFormat.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/MemoryPatch.h"


namespace
{
    using ReadSig = decltype(game::sites::kReadTrackFile)::Sig;
    constexpr std::uint8_t kLineFeed = 0x0A;

    // Kept for the life of the process: the read is redirected once.
    GameAddress originalRead = 0;

    // For example, a read of 100 bytes writes 0x0A at buffer + 100, the byte after the last one
    // read. The count returned is the original reader's, unchanged.
    std::int32_t ReadTrackFile(GameAddress path, GameAddress buffer, std::int32_t size, GameAddress mode)
    {
        const std::int32_t read = host::code::Call<ReadSig>(originalRead, path, buffer, size, mode);
        // A failed read (a negative count) has no end to mark.
        if (read >= 0)
        {
            host::memory::Write<std::uint8_t>(buffer + static_cast<GameAddress>(read), kLineFeed);
        }
        return read;
    }

    std::int32_t VLM_CDECL ReadTrackFileEntry(GameAddress path, GameAddress buffer, std::int32_t size,
                                              GameAddress mode)
    {
        return host::boundary::Enter([&] { return ReadTrackFile(path, buffer, size, mode); });
    }
}

// When RedirectCall fails, ReadTrackFileEntry is not installed and the game keeps its own read.
// The only effect is the logged error.
void ReadAndInterpretTrackFilePatch::ApplyPatches()
{
    if (!patch::RedirectCall(game::sites::kReadTrackFile, &ReadTrackFileEntry, originalRead))
    {
        LOG_ERROR("The track file read at {} cannot be redirected, so it is left as it is",
                  AsPointer(game::sites::kReadTrackFile.address));
    }
}
