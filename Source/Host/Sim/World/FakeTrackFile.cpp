/*
 * Simulates the game reading a track file. Install places a file-read function at kFileRead and
 * rewrites the reader's call site to call it. ReadTrackFile stores the text, fills a fresh buffer
 * with 0xCD and runs the call site. It then returns the count and the buffer up to one byte past
 * it. The installed function copies the text ReadTrackFile stored, so Install must run before any
 * read.
 */
#include "Host/Sim/World/FakeTrackFile.h"

#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/CallSites.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Shared/Public/GameText.h"

#include <algorithm>

namespace host::sim
{
    namespace
    {
        constexpr std::uint8_t kFreshHeap = 0xCD;
        constexpr const char* kTrackFile = "DATA\\PATHS\\TRACKS.DAT";
    }

    FakeTrackFile& FakeTrackFile::Instance()
    {
        static FakeTrackFile file;
        return file;
    }

    void FakeTrackFile::Install()
    {
        using ReadSig = decltype(game::sites::kReadTrackFile)::Sig;
        DefineFunction<ReadSig>(kFileRead, [this](GameAddress, GameAddress buffer, std::int32_t size, GameAddress) {
            // Copies at most the buffer size and writes no terminator; a negative size copies
            // nothing. For example, a 10-byte text with size 26 copies 10 bytes and returns 10.
            const std::size_t count = std::min(text_.size(), static_cast<std::size_t>(std::max(size, 0)));
            memory::WriteBytes(buffer, text_.data(), count);
            return static_cast<std::int32_t>(count);
        });
        WriteRelativeCall(game::sites::kReadTrackFile.address, kFileRead);
    }

    FakeTrackFile::Read FakeTrackFile::ReadTrackFile(const std::string& text, std::uint32_t room)
    {
        text_ = text;
        // For example, a 10-byte text with the default room of 16 gives a 26-byte buffer.
        const std::uint32_t size = static_cast<std::uint32_t>(text.size()) + room;
        const GameAddress buffer = memory::Allocate(size, memory::kReadWrite);
        const std::vector<std::uint8_t> fill(size, kFreshHeap);
        memory::WriteBytes(buffer, fill.data(), fill.size());
        const GameText path(kTrackFile);
        Read read;
        // The path points at a temporary GameText that lives until the function returns. The last
        // argument is passed as 0.
        read.count = RunCallSite(game::sites::kReadTrackFile, path.Address(), buffer, static_cast<std::int32_t>(size),
                                 GameAddress{0});
        // For example, count 10 in a 26-byte buffer returns 11 bytes, the eleventh still 0xCD.
        // Count 26 returns 26 bytes, since min(26, 27) keeps the result inside the buffer.
        const std::uint32_t shown = std::min(size, static_cast<std::uint32_t>(std::max(read.count, 0)) + 1);
        read.bytes.resize(shown);
        memory::ReadBytes(buffer, read.bytes.data(), shown);
        // Freed only after the bytes are copied out.
        memory::Free(buffer);
        return read;
    }
}
