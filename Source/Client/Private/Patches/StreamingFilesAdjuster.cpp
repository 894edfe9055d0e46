/*
 * Allocates the 12-entry streaming file table in game memory and fills it. ApplyPatches then
 * writes that table's addresses into the game's code.
 */
#include "Client/Private/Patches/StreamingFilesAdjuster.h"

#include "Host/Public/Memory.h"
#include "Host/Public/PatchSites.h"
#include "Shared/Public/MemoryPatch.h"

#include <array>
#include <cstring>
#include <span>

namespace
{
    namespace sites = game::patch_sites::streaming_files;

    void WriteAll(std::span<const GameAddress> operands, GameAddress value)
    {
        for (const GameAddress operand : operands)
        {
            patch::WriteAddress(operand, value);
        }
    }
}

// Every byte of the table starts at zero except each entry's handle, which is set to -1. For
// example, entry 3's handle sits at 3 × 48 + 44 = 188.
void StreamingFilesAdjuster::Initialize()
{
    table_ = host::memory::Allocate(kSize, host::memory::kReadWrite);
    std::array<std::uint8_t, kSize> entries{};
    for (std::uint32_t entry = 0; entry < kEntries; ++entry)
    {
        const std::int32_t noHandle = -1;
        std::memcpy(entries.data() + entry * kEntrySize + kHandleOffset, &noHandle, sizeof(noHandle));
    }
    host::memory::WriteBytes(table_, entries.data(), entries.size());
}

// Each group of sites gets the table address plus the offset its operand had in the game's own
// table. That gives the start, the first flag at 40, the first handle at 44, the end at 576 (12 ×
// 48), and the handle one entry past the end at 620.
void StreamingFilesAdjuster::ApplyPatches()
{
    WriteAll(sites::kTableStart, table_);
    WriteAll(sites::kEntryFlag, table_ + kFlagOffset);
    WriteAll(sites::kEntryHandle, table_ + kHandleOffset);
    WriteAll(sites::kTableEnd, table_ + kSize);
    WriteAll(sites::kHandlePastEnd, table_ + kSize + kHandleOffset);
}
