/*
 * Keeps the handling table in one zeroed block of game-visible memory. Entries are found or made
 * by name, and each entry can own one bike, one flying and one boat record, taken from fixed
 * arrays of 32. All state, counts and record addresses included, lives in the block and is reached
 * through host memory reads and writes, so Initialize must run first. Running out of entries or
 * records logs the error and crashes through CrashHandler.
 */
#include "Client/Private/Models/MyHandlingDataManager.h"

#include "Client/Private/Crashes/CrashHandler.h"
#include "Host/Public/Memory.h"
#include "Shared/Public/Logger.h"

#include <algorithm>
#include <array>

namespace
{
    // Offsets into the block where one record kind keeps its count and its first record, plus the
    // size of one record.
    struct RecordArray
    {
        std::uint32_t countOffset;
        std::uint32_t firstOffset;
        std::uint32_t size;
        // Where an entry keeps its record's address.
        std::uint32_t entryOffset;
        const char* name;
    };

    // Indexed by RecordKind, so the order must stay bike, flying, boat. Each array starts where
    // the previous one ends: 36 + 500 × 256 = 128036, plus 32 × 64 gives 130084, plus 32 × 88
    // gives 132900.
    constexpr std::array<RecordArray, 3> kRecordArrays = {{
        {24, 128036, 64, MyHandlingDataManager::kEntryBikeRecordOffset, "bike"},
        {28, 130084, 88, 248, "flying"},
        {32, 132900, 60, 252, "boat"},
    }};

    const RecordArray& ArrayOf(MyHandlingDataManager::RecordKind kind)
    {
        return kRecordArrays[static_cast<std::size_t>(kind)];
    }
}

void MyHandlingDataManager::Initialize()
{
    block_ = host::memory::Allocate(kSize, host::memory::kReadWrite);
    // With every byte zero, every count is 0, every loaded flag is clear and every entry has no
    // records.
    static const std::array<std::uint8_t, kSize> kZeros{};
    host::memory::WriteBytes(block_, kZeros.data(), kZeros.size());
}

void MyHandlingDataManager::Terminate()
{
    // Game code keeps pointing into the block for the rest of the process.
}

std::uint32_t MyHandlingDataManager::EntriesInUse() const
{
    return host::memory::Read<std::uint32_t>(block_ + kCarCountOffset);
}

GameAddress MyHandlingDataManager::Entry(std::uint16_t id) const noexcept
{
    // The id is not checked here; id 2 lands at block_ + 36 + 512 = block_ + 548.
    return block_ + kEntriesOffset + id * kEntrySize;
}

bool MyHandlingDataManager::IsLoaded(std::uint16_t id) const
{
    return host::memory::Read<std::uint8_t>(Entry(id) + kEntryLoadedOffset) != 0;
}

void MyHandlingDataManager::SetLoaded(std::uint16_t id, bool loaded)
{
    host::memory::Write<std::uint8_t>(Entry(id) + kEntryLoadedOffset, loaded ? 1 : 0);
}

bool MyHandlingDataManager::NameMatches(std::uint16_t id, std::string_view name) const
{
    std::array<char, kNameLength> stored{};
    host::memory::ReadBytes(Entry(id) + kEntryNameOffset, stored.data(), stored.size());
    // strncmp over 16 characters: a shorter name ends with its terminator.
    for (std::size_t i = 0; i < kNameLength; ++i)
    {
        const char wanted = i < name.size() ? name[i] : '\0';
        if (wanted != stored[i])
        {
            return false;
        }
        // Both names ended at the same place, as with BANSHEE against a stored BANSHEE followed by
        // a zero.
        if (wanted == '\0')
        {
            return true;
        }
    }
    // All 16 characters matched without a terminator, so names that differ only after 16
    // characters count as equal.
    return true;
}

std::int32_t MyHandlingDataManager::FindHandlingId(std::string_view name) const
{
    // Clamped so that a larger count in the block never walks the search into the records.
    const std::uint32_t count = std::min(EntriesInUse(), kEntries);
    for (std::uint32_t id = 0; id < count; ++id)
    {
        if (NameMatches(static_cast<std::uint16_t>(id), name))
        {
            return static_cast<std::int32_t>(id);
        }
    }
    return -1;
}

void MyHandlingDataManager::Refuse(std::string_view what, std::string_view name, std::uint32_t capacity)
{
    LOG_ERROR("No room for the {} of handling {:?}: all {} are in use", what, name, capacity);
    CrashHandler::ManualCrash("Too many handling entries");
}

std::uint16_t MyHandlingDataManager::AllocHandlingId(std::string_view name)
{
    if (const std::int32_t found = FindHandlingId(name); found >= 0)
    {
        return static_cast<std::uint16_t>(found);
    }
    // New ids are handed out in order, because the count in use is also the next free index.
    const std::uint32_t id = EntriesInUse();
    if (id >= kEntries)
    {
        // Past the last entry lie the records: refused, never written.
        Refuse("entry", name, kEntries);
    }
    host::memory::Write<std::uint32_t>(block_ + kCarCountOffset, id + 1);
    LOG_TRACE("AllocHandlingId({:?}) -> {}", name, id);
    // strncpy: at most 16 characters, the rest of the field zero.
    std::array<char, kNameLength> stored{};
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), kNameLength), stored.begin());
    host::memory::WriteBytes(Entry(static_cast<std::uint16_t>(id)) + kEntryNameOffset, stored.data(), stored.size());
    return static_cast<std::uint16_t>(id);
}

std::uint16_t MyHandlingDataManager::GetHandlingId(std::string_view name) const
{
    const std::int32_t found = FindHandlingId(name);
    if (found < 0)
    {
        LOG_ERROR("Handling entry for name {:?} doesn't exist", name);
        CrashHandler::ManualCrash("Unexisting handling entry");
    }
    return static_cast<std::uint16_t>(found);
}

GameAddress MyHandlingDataManager::Record(RecordKind kind, std::uint16_t id) const
{
    const RecordArray& array = ArrayOf(kind);
    const auto record = host::memory::Read<GameAddress>(Entry(id) + array.entryOffset);
    // With no record of this kind, the first one stands in; for a boat that is block_ + 132900.
    return record != 0 ? record : block_ + array.firstOffset;
}

GameAddress MyHandlingDataManager::CreateRecord(RecordKind kind, std::uint16_t id)
{
    const RecordArray& array = ArrayOf(kind);
    const GameAddress slot = Entry(id) + array.entryOffset;
    if (const auto record = host::memory::Read<GameAddress>(slot); record != 0)
    {
        return record;
    }
    const auto count = host::memory::Read<std::uint32_t>(block_ + array.countOffset);
    if (count >= kRecordsPerKind)
    {
        // One byte longer than the field, so a 16-character name without a terminator still ends.
        std::array<char, kNameLength + 1> name{};
        host::memory::ReadBytes(Entry(id) + kEntryNameOffset, name.data(), kNameLength);
        Refuse(std::string(array.name) + " record", name.data(), kRecordsPerKind);
    }
    host::memory::Write<std::uint32_t>(block_ + array.countOffset, count + 1);
    // With 3 boat records in use, the fourth starts at block_ + 132900 + 3 × 60 = block_ + 133080.
    const GameAddress record = block_ + array.firstOffset + count * array.size;
    host::memory::Write<GameAddress>(slot, record);
    return record;
}
