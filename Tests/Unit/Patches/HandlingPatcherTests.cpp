/*
 * Checks that HandlingPatcher's ApplyPatches rewrites the simulated game's handling code so that
 * its lookups reach the table owned by MyHandlingDataManager. The fixture lays out FakeHandling's
 * code, then initializes the table and then the patcher, and terminates them in reverse order.
 * Each test therefore starts from unpatched code and an empty table. The first test compares every
 * rewritten operand and redirected site against bytes derived from the table's address. The others
 * apply the patches, then drive the game's own lookups, record getters and drive-type questions,
 * and expect answers from the table's entries.
 */
#include "Client/Private/Patches/HandlingPatcher.h"

#include "Client/Private/Models/MyHandlingDataManager.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/FakeHandling.h"
#include "Support/LogCapture.h"
#include "Unit/Models/SimulatedModelsGame.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace
{
    using Bytes = std::vector<std::uint8_t>;
    using host::sim::FakeHandling;

    // Splits value into four bytes, lowest first, by truncating successive right shifts to a byte.
    // For example, 0x100 gives {0x00, 0x01, 0x00, 0x00}, the same bytes as stride below.
    Bytes Le32(std::uint32_t value)
    {
        return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    }

    // One run of bytes that must be found at an address after patching. The size of bytes alone
    // decides how much ReadCode reads back.
    struct Expected
    {
        GameAddress address;
        Bytes bytes;
    };

    // What the game's code holds after the patches, for the table at `table`.
    std::vector<Expected> RewrittenCode(GameAddress table)
    {
        // The first entry begins 36 bytes into the table. Some operands point at entry0 itself,
        // and others at entry0 plus an offset such as 208, 216 or 116.
        const GameAddress entry0 = table + 36;
        const Bytes movzx16 = {0x0F, 0xB7};
        // Le32(256) written out: the distance between entries, the same 256 that the stub tests
        // multiply an id by.
        const Bytes stride = {0x00, 0x01, 0x00, 0x00};
        // Most rows come in threes: the movzx16 bytes, the stride, and an address inside the
        // table. The rows after them hold other fixed bytes for single sites.
        std::vector<Expected> code = {
            {0x1565273, movzx16}, {0x156527D, stride}, {0x1565282, Le32(entry0)},
            {0x47850C, movzx16},  {0x478512, stride},  {0x478518, Le32(entry0 + 208)},
            {0x478559, movzx16},  {0x47855F, stride},  {0x478565, Le32(entry0 + 208)},
            {0x47AEAA, movzx16},  {0x47AEB0, stride},  {0x47AEB6, Le32(entry0 + 216)},
            {0x4C89BF, movzx16},  {0x4C89C5, stride},  {0x4C89CE, Le32(entry0)},
            {0x4C8E6F, movzx16},  {0x4C8E78, stride},  {0x4C8E7F, Le32(entry0)},
            {0x4C7C1B, movzx16},  {0x4C7C21, stride},  {0x4C7C27, Le32(entry0)},
            {0x6A2FC8, movzx16},  {0x6A2FCE, stride},  {0x6A2FD4, Le32(entry0)},
            {0x6B0B97, movzx16},  {0x6B0B9E, stride},  {0x6B0BA4, Le32(entry0)},
            {0x6B2D1D, movzx16},  {0x6B2D22, stride},  {0x6B2D28, Le32(entry0 + 116)},
            {0x6B2D3F, movzx16},  {0x6B2D44, stride},  {0x6B2D4A, Le32(entry0 + 116)},
            {0x6F0D4D, movzx16},  {0x6F0D53, stride},  {0x6F0D58, Le32(entry0)},
            {0x6F2A22, movzx16},  {0x6F2A27, stride},  {0x6F2A2D, Le32(entry0)},
            {0x6F608B, movzx16},  {0x6F6091, stride},  {0x6F6097, Le32(entry0)},
            {0x509CB5, movzx16},  {0x6B0B29, movzx16}, {0x6B218B, movzx16},
            {0x6A4EE7, {0x8B, 0x02}}, {0x6A4F15, {0x8B, 0x11}}, {0x6A509C, {0x8B, 0x08}},
            {0x6CC3E7, {0x0F, 0xB7, 0x48, 0x4A, 0x90}},
            {0x5BFA9B, {0x31, 0xF9, 0xFF, 0xFF}},
            {0x6F5339, {0xF4, 0x01, 0x00, 0x00}}, {0x6F5349, {0x00, 0x01, 0x00, 0x00}},
            {0x6F5355, {0xA9, 0x83, 0x00, 0x00}},
            {0x5BD83D, {0x90, 0x90, 0x90, 0x90}}, {0x5BE449, {0x90, 0x90, 0x90, 0x90}},
            {0x5BE44D, {0x90, 0x90, 0x90, 0x90}},
        };
        // These operands must end up holding the table's own address.
        for (GameAddress operand : {0x509CBB, 0x5B7273, 0x5BFA96, 0x6A4EEB, 0x6A4F19, 0x6A50A0, 0x6B0BE2, 0x6B21A2,
                                    0x6BF546, 0x6CC3EE, 0x6F2A42, 0x6F2A53})
        {
            code.push_back({operand, Le32(table)});
        }
        // These operands must hold the address four bytes into the table.
        for (GameAddress operand : {0x6D6E6B, 0x6D6EAA, 0x6D7681, 0x6D76AD, 0x6D76CF})
        {
            code.push_back({operand, Le32(table + 4)});
        }
        return code;
    }

    // Places that now jump (E9) or call (E8) elsewhere, and how many NOPs
    // follow the jump.
    struct Redirection
    {
        // Address of the opcode byte. Its four-byte operand follows, so any NOPs start at site +
        // 5.
        GameAddress site;
        std::uint8_t opcode;
        // Count of 0x90 bytes expected after the five-byte instruction. Zero means nothing is
        // read, which relies on ReadCode's empty case.
        std::size_t nops;
    };
    // Only the opcode and the trailing NOPs are checked here. The four operand bytes between them
    // depend on where the targets were placed and are not compared.
    constexpr Redirection kRedirections[] = {
        {0x6F4FD0, 0xE9, 0}, {0x6F52D0, 0xE9, 0}, {0x6F5300, 0xE9, 0}, {0x5B7277, 0xE8, 0},
        {0x8543D0, 0xE9, 0}, {0x6BF512, 0xE9, 0}, {0x6CE3C6, 0xE9, 8}, {0x5BD830, 0xE9, 0},
        {0x5BD8FC, 0xE9, 0}, {0x5BDBD8, 0xE9, 0}, {0x5BDA44, 0xE9, 0}, {0x5BE1D3, 0xE9, 0},
        {0x5BE468, 0xE9, 0}, {0x6F515A, 0xE9, 0}, {0x6F519E, 0xE9, 0},
    };

    // Copies size bytes of game memory into a new vector. A zero size returns an empty vector
    // without reading, which is what the redirections with no NOPs ask for.
    Bytes ReadCode(GameAddress address, std::size_t size)
    {
        Bytes bytes(size);
        if (size != 0)
        {
            host::memory::ReadBytes(address, bytes.data(), size);
        }
        return bytes;
    }

    class HandlingPatcherTest : public ::testing::Test
    {
    protected:
        // Sets up the simulated game and lays out the handling code before initializing the table
        // and then the patcher, so that ApplyPatches in each test meets unpatched bytes.
        HandlingPatcherTest()
        {
            SimulatedModelsGame::Get();
            FakeHandling::Instance().LayOutCode();
            Singleton<MyHandlingDataManager>::Initialize();
            Singleton<HandlingPatcher>::Initialize();
        }
        // Terminates in the reverse order of initialization, the patcher before the table it
        // points at.
        ~HandlingPatcherTest() override
        {
            Singleton<HandlingPatcher>::Terminate();
            Singleton<MyHandlingDataManager>::Terminate();
        }

        // Shortcut to the table singleton. Its Address() is what every expected operand is built
        // from.
        MyHandlingDataManager& Table()
        {
            return Singleton<MyHandlingDataManager>::Get();
        }

        LogCapture log_;
    };

    // Checks both before and after patching. No expected run may already match beforehand, so a
    // match afterwards can only come from ApplyPatches.
    TEST_F(HandlingPatcherTest, EveryRewrittenPlaceHoldsItsNewBytesAndOnlyThose)
    {
        const GameAddress table = Table().Address();
        const std::vector<Expected> expected = RewrittenCode(table);
        for (const Expected& e : expected)
        {
            EXPECT_NE(ReadCode(e.address, e.bytes.size()), e.bytes) << fmt::format("{:#x} before", e.address);
        }
        // The instruction between the rewritten 0x6CC3E7 and the operand at
        // 0x6CC3EE.
        const Bytes between = ReadCode(0x6CC3EC, 2);

        // Patches once, so every read below sees the rewritten code.
        Singleton<HandlingPatcher>::Get().ApplyPatches();

        for (const Expected& e : expected)
        {
            EXPECT_EQ(ReadCode(e.address, e.bytes.size()), e.bytes) << fmt::format("{:#x}", e.address);
        }
        // The five bytes written at 0x6CC3E7 end at 0x6CC3EC (0x6CC3E7 + 5), and the operand
        // starts at 0x6CC3EE. These two bytes must therefore come through unchanged.
        EXPECT_EQ(ReadCode(0x6CC3EC, 2), between);
        // The patcher's slot must hold the table's address after patching.
        EXPECT_EQ(host::memory::Read<GameAddress>(Singleton<HandlingPatcher>::Get().TableSlot()), table);
        for (const Redirection& r : kRedirections)
        {
            EXPECT_EQ(host::memory::Read<std::uint8_t>(r.site), r.opcode) << fmt::format("{:#x}", r.site);
            EXPECT_EQ(ReadCode(r.site + 5, r.nops), Bytes(r.nops, 0x90)) << fmt::format("{:#x}", r.site);
        }
        // The code stays code: execute-read, as the game's pages are.
        for (const GameAddress page : {0x1565273u, 0x6CC3E7u, 0x5BE468u})
        {
            // The protection must still be execute-read after the bytes were written.
            EXPECT_EQ(host::memory::Query(page)->protection, host::memory::kExecuteRead);
        }
    }

    // Gives LANDSTAL no extra record, DODO a flying record and SPEEDER a boat record, then patches
    // and asks the game's own code for them.
    TEST_F(HandlingPatcherTest, TheGamesLookupsReachTheTable)
    {
        MyHandlingDataManager& table = Table();
        const std::uint16_t landstal = table.AllocHandlingId("LANDSTAL");
        const std::uint16_t dodo = table.AllocHandlingId("DODO");
        const std::uint16_t speeder = table.AllocHandlingId("SPEEDER");
        const GameAddress flying = table.CreateRecord(MyHandlingDataManager::RecordKind::Flying, dodo);
        const GameAddress boat = table.CreateRecord(MyHandlingDataManager::RecordKind::Boat, speeder);
        Singleton<HandlingPatcher>::Get().ApplyPatches();
        FakeHandling& game = FakeHandling::Instance();
        // If the game's manager were not the table, every lookup below would be reading other
        // memory, so the test stops here.
        ASSERT_EQ(game.Manager(), table.Address());

        EXPECT_EQ(game.FindHandlingId("SPEEDER"), speeder);
        // A name that was never allocated yields -1.
        EXPECT_EQ(game.FindHandlingId("BANSHEE"), -1);
        EXPECT_EQ(game.VehicleLineHandlingId("DODO"), dodo);
        namespace functions = game::functions;
        EXPECT_EQ(functions::kFlyingHandlingRecord.Call(table.Address(), dodo), flying);
        EXPECT_EQ(functions::kBoatHandlingRecord.Call(table.Address(), speeder), boat);
        // The 132900 offset is where the table keeps its first boat record, which the getter
        // returns for LANDSTAL.
        EXPECT_EQ(functions::kBoatHandlingRecord.Call(table.Address(), landstal), table.Address() + 132900)
            << "an entry without one: the first boat record";
    }

    // Each case allocates a fresh entry and writes its drive-type letter. 'F' and '4' must answer
    // front drive, and 'R' and '4' must answer rear drive.
    TEST_F(HandlingPatcherTest, DriveTypeQuestionsAreAnsweredFromTheEntry)
    {
        MyHandlingDataManager& table = Table();
        struct Case
        {
            char driveType;
            bool front;
            bool rear;
        };
        const Case cases[] = {{'F', true, false}, {'R', false, true}, {'4', true, true}};
        Singleton<HandlingPatcher>::Get().ApplyPatches();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.driveType);
            // The names CAR_F, CAR_R and CAR_4 differ per case, so each case gets its own id.
            const std::uint16_t id = table.AllocHandlingId(std::string("CAR_") + c.driveType);
            game::members::kHandlingDriveType.Write(table.Entry(id), c.driveType);
            EXPECT_EQ(FakeHandling::Instance().FrontWheelsDrive(id), c.front);
            EXPECT_EQ(FakeHandling::Instance().RearWheelsDrive(id), c.rear);
        }
    }
}
