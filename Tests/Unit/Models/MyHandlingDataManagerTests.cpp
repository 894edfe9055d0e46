/*
 * Checks how MyHandlingDataManager lays out its block in simulated game memory. The block starts
 * with a header of counters, then 256-byte entries from offset 36, each holding a 16-byte name at
 * offset 224, then one record area per kind from offset 128036 on. Names get ids in order of first
 * use and are compared on at most sixteen characters. Records are made on demand and linked from
 * their entry, and the header keeps each kind's count. The last test fills every entry and every
 * boat record to show that both end exactly at the block's edges.
 */
#include "Client/Private/Models/MyHandlingDataManager.h"

#include "Host/Public/Memory.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
    using Kind = MyHandlingDataManager::RecordKind;

    // Game memory is mapped before the singleton is initialized, because the manager's block lives
    // there. The log capture member is built before the constructor body runs, so anything logged
    // during Initialize is captured as well.
    class MyHandlingDataManagerTest : public ::testing::Test
    {
    protected:
        MyHandlingDataManagerTest()
        {
            host::sim::MapGameMemory();
            Singleton<MyHandlingDataManager>::Initialize();
        }
        ~MyHandlingDataManagerTest() override
        {
            Singleton<MyHandlingDataManager>::Terminate();
        }

        MyHandlingDataManager& Manager()
        {
            return Singleton<MyHandlingDataManager>::Get();
        }

        // Reads an entry's raw sixteen name bytes, zero padding included, so a test can tell a
        // padded short name from one that fills all sixteen.
        std::string StoredName(std::uint16_t id)
        {
            std::string name(16, '\0');
            host::memory::ReadBytes(Manager().Entry(id) + 224, name.data(), name.size());
            return name;
        }

        LogCapture log_;
    };

    TEST_F(MyHandlingDataManagerTest, NamesGetEntriesInOrderOfFirstUse)
    {
        MyHandlingDataManager& manager = Manager();
        EXPECT_EQ(manager.FindHandlingId("LANDSTAL"), -1);
        EXPECT_EQ(manager.AllocHandlingId("LANDSTAL"), 0);
        EXPECT_EQ(manager.AllocHandlingId("BRAVURA"), 1);
        EXPECT_EQ(manager.AllocHandlingId("LANDSTAL"), 0) << "a name already there keeps its entry";
        EXPECT_EQ(manager.EntriesInUse(), 2u);
        EXPECT_EQ(manager.GetHandlingId("BRAVURA"), 1);
        // The header word at offset 20 counts entries handed out, not calls: three calls on two
        // names leave it at 2.
        EXPECT_EQ(host::memory::Read<std::uint32_t>(manager.Address() + 20), 2u);
        // Entry n starts at 36 + n * 256, so id 1 starts 292 bytes into the block.
        EXPECT_EQ(manager.Entry(1), manager.Address() + 36 + 256);
        EXPECT_EQ(StoredName(1), std::string("BRAVURA") + std::string(9, '\0'));
        const std::vector<std::string> lines = log_.Messages();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "AllocHandlingId(\"BRAVURA\") -> 1"), lines.end());
        // Three calls produce only two log lines, because a name that already has an entry is
        // returned without logging.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.rfind("AllocHandlingId(", 0) == 0; }),
                  2);
    }

    TEST_F(MyHandlingDataManagerTest, NamesAreKeptAndComparedOnTheirFirstSixteenCharacters)
    {
        MyHandlingDataManager& manager = Manager();
        EXPECT_EQ(manager.AllocHandlingId("ABCDEFGHIJKLMNOPQRST"), 0);
        EXPECT_EQ(StoredName(0), "ABCDEFGHIJKLMNOP") << "no terminator when all sixteen are used";
        // A longer name matches when its first sixteen characters match. A fifteen-character
        // prefix does not match, and "ABCD" does not match the stored "ABC", so the shorter name
        // is not treated as a prefix.
        EXPECT_EQ(manager.FindHandlingId("ABCDEFGHIJKLMNOPXYZ"), 0);
        EXPECT_EQ(manager.FindHandlingId("ABCDEFGHIJKLMNOP"), 0);
        EXPECT_EQ(manager.FindHandlingId("ABCDEFGHIJKLMNO"), -1);
        EXPECT_EQ(manager.AllocHandlingId("ABC"), 1);
        EXPECT_EQ(manager.FindHandlingId("ABCD"), -1);
    }

    TEST_F(MyHandlingDataManagerTest, RecordsAreMadeOncePerEntryAndKind)
    {
        MyHandlingDataManager& manager = Manager();
        const GameAddress block = manager.Address();
        const std::uint16_t pcj = manager.AllocHandlingId("PCJ600");
        const std::uint16_t freeway = manager.AllocHandlingId("FREEWAY");
        const std::uint16_t car = manager.AllocHandlingId("ADMIRAL");
        // Asking for a bike record on an entry that has none gives the start of the bike area, the
        // same address the first created bike record gets.
        EXPECT_EQ(manager.Record(Kind::Bike, car), block + 128036) << "none: the first bike record";
        EXPECT_EQ(manager.CreateRecord(Kind::Bike, pcj), block + 128036);
        EXPECT_EQ(manager.CreateRecord(Kind::Bike, freeway), block + 128036 + 64);
        EXPECT_EQ(manager.CreateRecord(Kind::Bike, pcj), block + 128036) << "made once";
        EXPECT_EQ(manager.Record(Kind::Bike, freeway), block + 128036 + 64);
        // The entry keeps its bike record's address at offset 244, which is how Record finds it
        // again.
        EXPECT_EQ(host::memory::Read<GameAddress>(manager.Entry(freeway) + 244), block + 128036 + 64);
        EXPECT_EQ(host::memory::Read<std::uint32_t>(block + 24), 2u);
        // Each kind has its own area and count. Bike records are 64 bytes from 128036, counted at
        // offset 24. Flying starts 2048 bytes later at 130084, counted at 28. Boat starts at
        // 132900, counted at 32.
        EXPECT_EQ(manager.CreateRecord(Kind::Flying, car), block + 130084);
        EXPECT_EQ(manager.CreateRecord(Kind::Boat, car), block + 132900);
        EXPECT_EQ(manager.CreateRecord(Kind::Boat, pcj), block + 132900 + 60);
        EXPECT_EQ(host::memory::Read<std::uint32_t>(block + 28), 1u);
        EXPECT_EQ(host::memory::Read<std::uint32_t>(block + 32), 2u);
    }

    TEST_F(MyHandlingDataManagerTest, TheLastEntryAndRecordStillFitTheBlock)
    {
        MyHandlingDataManager& manager = Manager();
        std::uint16_t last = 0;
        for (std::uint32_t i = 0; i < MyHandlingDataManager::kEntries; ++i)
        {
            last = manager.AllocHandlingId("H" + std::to_string(i));
        }
        EXPECT_EQ(last, 499);
        // With all entries used, the last one, id 499, starts at 36 + 499 * 256 = 127780 and ends
        // at 128036, exactly where the bike area begins.
        EXPECT_EQ(manager.Entry(last) + 256, manager.Address() + 128036);
        GameAddress record = 0;
        for (std::uint16_t id = 0; id < MyHandlingDataManager::kRecordsPerKind; ++id)
        {
            record = manager.CreateRecord(Kind::Boat, id);
        }
        // The final 60-byte boat record ends exactly at kSize, so no byte of the block is left
        // past it.
        EXPECT_EQ(record + 60, manager.Address() + MyHandlingDataManager::kSize);
    }
}
