#pragma once

#include "Host/Public/GameAddress.h"
#include "Shared/Public/Singleton.h"

#include <cstdint>
#include <string_view>

// The game's vehicle handling, in a larger table the game is made to use
// everywhere it reaches for handling data. One block of game-visible memory,
// laid out as the game's code addresses it:
//
//   0       20 bytes   the leading words of the game's own manager
//   20      4 x 4      entries in use: cars, bike, flying and boat records
//   36      500 x 256  car entries: the game's 224-byte handling record, the
//                      name (16 characters, not always terminated), the loaded
//                      flag, and the addresses of the entry's bike, flying and
//                      boat records (or 0)
//   128036  32 x 64    bike records
//   130084  32 x 88    flying records
//   132900  32 x 60    boat records
//
// Handling ids are entry indexes, given in the order names are first used.
class MyHandlingDataManager
{
    friend class Singleton<MyHandlingDataManager>;

public:
    static constexpr std::uint32_t kEntries = 500;
    static constexpr std::uint32_t kRecordsPerKind = 32;
    static constexpr std::uint32_t kEntrySize = 256;
    static constexpr std::uint32_t kNameLength = 16;
    static constexpr std::uint32_t kSize = 134820;

    static constexpr std::uint32_t kCarCountOffset = 20;
    static constexpr std::uint32_t kEntriesOffset = 36;
    static constexpr std::uint32_t kEntryNameOffset = 224;
    static constexpr std::uint32_t kEntryLoadedOffset = 240;
    static constexpr std::uint32_t kEntryBikeRecordOffset = 244;

    enum class RecordKind
    {
        Bike,
        Flying,
        Boat,
    };

    GameAddress Address() const noexcept
    {
        return block_;
    }

    // The index of the entry whose name matches the first 16 characters of
    // `name`, or -1.
    std::int32_t FindHandlingId(std::string_view name) const;
    // The entry of that name, made when there is none.
    std::uint16_t AllocHandlingId(std::string_view name);
    // The entry of that name; without one the game cannot go on.
    std::uint16_t GetHandlingId(std::string_view name) const;

    GameAddress Entry(std::uint16_t id) const noexcept;
    std::uint32_t EntriesInUse() const;
    // Whether the game's handling file filled the entry (the game converts
    // such entries to its units once it has read the whole file).
    bool IsLoaded(std::uint16_t id) const;
    void SetLoaded(std::uint16_t id, bool loaded);
    // The entry's record of that kind, or the first record of that kind when
    // the entry has none.
    GameAddress Record(RecordKind kind, std::uint16_t id) const;
    // The entry's record of that kind, made when it has none.
    GameAddress CreateRecord(RecordKind kind, std::uint16_t id);

private:
    MyHandlingDataManager() = default;
    void Initialize();
    void Terminate();

    bool NameMatches(std::uint16_t id, std::string_view name) const;
    [[noreturn]] static void Refuse(std::string_view what, std::string_view name, std::uint32_t capacity);

    GameAddress block_ = 0;
};
