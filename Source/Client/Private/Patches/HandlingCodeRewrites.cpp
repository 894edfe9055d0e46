#include "Client/Private/Patches/HandlingCodeRewrites.h"

#include "Client/Private/Models/MyHandlingDataManager.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/HandlingSites.h"
#include "Shared/Public/MemoryPatch.h"

#include <array>

namespace
{
    namespace stubs = host::handling_stubs;
    using stubs::Register;
    using Table = MyHandlingDataManager;
    using namespace game::handling_sites;

    struct Bytes
    {
        GameAddress address;
        std::uint8_t length;
        std::array<std::uint8_t, 5> bytes;
    };

    constexpr Bytes kBytes[] = {
        // The id is read as a whole word, where the game read one byte.
        {0x6A4EE7, 2, {0x8B, 0x02}},
        {0x6A4F15, 2, {0x8B, 0x11}},
        {0x6A509C, 2, {0x8B, 0x08}},
        // movzx ecx, word [eax+4Ah]: the model's 16-bit handling id, over the
        // five bytes that read it as a byte. The last stays a NOP so that the
        // next instruction (whose operand is at 0x6CC3EE) is untouched.
        {0x6CC3E7, 5, {0x0F, 0xB7, 0x48, 0x4A, 0x90}},
    };

    struct Value32
    {
        GameAddress address;
        std::uint32_t value;
    };

    constexpr Value32 kValues[] = {
        // The call that has the manager read its file goes to 0x5BF3D0.
        {0x5BFA9B, static_cast<std::uint32_t>(-1743)},
        // The manager's set-up: how many entries, their size, and the words
        // it clears.
        {0x6F5339, Table::kEntries},
        {0x6F5349, Table::kEntrySize},
        {0x6F5355, Table::kSize / 4},
    };

    constexpr GameAddress kNops4[] = {0x5BD83D, 0x5BE449, 0x5BE44D};

    constexpr std::array<std::uint8_t, 2> kZeroExtend16 = {0x0F, 0xB7};
}

bool handling_code::ApplyRewrites(GameAddress table, GameAddress firstEntry)
{
    bool written = true;
    for (const IndexedAccess& access : kIndexedAccesses)
    {
        written &= patch::WriteBytes(access.indexLoad, kZeroExtend16);
        written &= patch::Write<std::uint32_t>(access.stride, Table::kEntrySize);
        written &= patch::WriteAddress(access.address, firstEntry + access.field);
    }
    for (const GameAddress load : kIndexLoads)
    {
        written &= patch::WriteBytes(load, kZeroExtend16);
    }
    for (const Bytes& bytes : kBytes)
    {
        written &= patch::WriteBytes(bytes.address, std::span(bytes.bytes.data(), bytes.length));
    }
    for (const GameAddress operand : kManagerOperands)
    {
        written &= patch::WriteAddress(operand, table);
    }
    for (const GameAddress operand : kManagerPlus4Operands)
    {
        written &= patch::WriteAddress(operand, table + 4);
    }
    for (const Value32& value : kValues)
    {
        written &= patch::Write<std::uint32_t>(value.address, value.value);
    }
    for (const GameAddress nop : kNops4)
    {
        written &= patch::FillWithNop(nop, 4);
    }
    return written;
}

std::vector<handling_code::StubSite> handling_code::StubSites(const StubTargets& t)
{
    constexpr std::uint32_t kJump = 5;
    const auto section = [](Section s) { return static_cast<std::uint32_t>(s); };
    return {
        // The manager's static set-up runs on the table.
        {0x8543D0, kJump, stubs::LoadEcx{t.tableSlot, 0x6F5330}},
        // A bike being made takes its records from the table.
        {0x6BF512, kJump,
         stubs::VehicleRecords{8, 0x34, t.bikeRecord, t.tableSlot, Table::kEntriesOffset, Table::kEntrySize, 0x63C,
                               0x384, 0x6BF53E}},
        {0x6CE3C6, 13, stubs::RecordOfObject{game::members::kVehicleModelHandlingId.offset, t.bikeRecord, 0x6CE3D3}},
        // The handling file reader: its first instructions, moved, so that
        // the manager stays in its stack frame; one stub per section; the end.
        {0x5BD830, kJump, stubs::FrameEntry{0xFC, 0x1C, 0x5BD838}},
        {0x5BD8FC, kJump, stubs::SectionStart{t.sectionRecord, section(Section::Bike), Register::Esi, 0x5BD9D2}},
        {0x5BDBD8, kJump, stubs::SectionStart{t.sectionRecord, section(Section::Boat), Register::Edi, 0x5BDCA0}},
        {0x5BDA44, kJump, stubs::SectionStart{t.sectionRecord, section(Section::Flying), Register::Esi, 0x5BDB6E}},
        {0x5BE1D3, kJump, stubs::SectionStart{t.sectionRecord, section(Section::Car), Register::Ebp, 0x5BE430}},
        {0x5BE468, kJump, stubs::FileEndCall{t.fileEnd, 0x1C, 0x2C, 0x5BE46D}},
        // The unit conversion: the RC Bandit by its name, bikes by their
        // record.
        {0x6F515A, kJump, stubs::NameIs{Table::kEntryNameOffset, Table::kNameLength, "RCBANDIT", 0x6F5161, 0x6F5178}},
        {0x6F519E, kJump, stubs::FieldSet{Table::kEntryBikeRecordOffset, 0x6F51AC, 0x6F51CA}},
    };
}
