/*
 * Simulates the game's vehicle-handling manager and its handling-file reader, down to the
 * instruction bytes the client rewrites. Install clears state, lays the original bytes out at the
 * handling sites, and places callables for the lookup, drive-type, record, unit-conversion and
 * reader functions. Each simulated function first checks whether its start now holds a jump, and
 * if so lets the client's code answer. The reader and the conversion run the client's
 * register-level stubs through RunStub and check where they say the game's code goes on. ReadFile
 * fills the game's own records from a fixed list of lines. ownNames_ gives each car name its id,
 * and conversions_ keeps what Convert found for each record.
 */
#include "Host/Sim/World/FakeHandling.h"

#include "Host/Public/CallSite.h"
#include "Host/Public/Code.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/HandlingSites.h"
#include "Host/Public/HandlingStubs.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/CallSites.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/GameMemory.h"
#include "Shared/Public/GameText.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace host::sim
{
    namespace
    {
        namespace functions = game::functions;
        namespace members = game::members;
        using Registers = host::handling_stubs::Registers;
        using Register = host::handling_stubs::Register;
        using namespace game::handling_sites;

        // The game's handling code as the image holds it, where the client
        // rewrites it: an indexed record access loads an 8-bit id (0F B6),
        // multiplies it by 224 and adds the address of the records (+ a field).
        struct Code
        {
            GameAddress address;
            std::vector<std::uint8_t> bytes;
        };

        // Least significant byte first: 0x8543D0 becomes D0 43 85 00.
        std::vector<std::uint8_t> Le32(std::uint32_t value)
        {
            return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                    static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        }

        // The displacement counts from the end of an instruction that starts at `site`. A jump at
        // 0x8543D5 to 0x6F5330 gets 0x6F5330 - 0x8543DA, which wraps to 0xFFEA0F56.
        std::vector<std::uint8_t> RelativeFrom(GameAddress site, GameAddress target)
        {
            return Le32(target - (site + opcodes::kRelativeLength));
        }

        // The manager's start-up, the reader's file read and where it runs.
        constexpr GameAddress kManagerStaticSetUp = 0x8543D0;
        constexpr GameAddress kManagerSetUp = 0x6F5330;
        constexpr GameAddress kReadFileCall = 0x5BFA9A;
        constexpr GameAddress kManagerInitialise = 0x5BF3D0;

        // The reader: the end of its entry, its section lines, its end.
        constexpr GameAddress kReaderBody = 0x5BD838;
        constexpr std::uint32_t kReaderManagerSlot = 0x1C;
        constexpr GameAddress kFileEnd = 0x5BE468;
        constexpr GameAddress kAfterFileEnd = 0x5BE46D;
        // The conversion's two questions.
        constexpr GameAddress kRcBanditCheck = 0x6F515A;
        constexpr GameAddress kRcBanditYes = 0x6F5161;
        constexpr GameAddress kBikeCheck = 0x6F519E;
        constexpr GameAddress kBikeYes = 0x6F51AC;

        enum class Section
        {
            Car,
            Bike,
            Flying,
            Boat,
        };

        // Where the reader starts a line of each section, where it goes on,
        // and the register in which it then keeps the line's record.
        struct SectionCode
        {
            GameAddress site;
            GameAddress next;
            Register record;
        };
        SectionCode CodeOf(Section section)
        {
            switch (section)
            {
            case Section::Bike:
                return {0x5BD8FC, 0x5BD9D2, Register::Esi};
            case Section::Flying:
                return {0x5BDA44, 0x5BDB6E, Register::Esi};
            case Section::Boat:
                return {0x5BDBD8, 0x5BDCA0, Register::Edi};
            // Car is the default, so any section not listed here is treated as a car line.
            default:
                return {0x5BE1D3, 0x5BE430, Register::Ebp};
            }
        }

        // Builds the address and bytes pairs that LayOutCode writes in order.
        std::vector<Code> OriginalCode()
        {
            const auto manager = Le32(FakeHandling::kGameManager);
            std::vector<Code> code = {
                {0x6A4EE7, {0x8A, 0x02}},
                {0x6A4F15, {0x8A, 0x11}},
                {0x6A509C, {0x8A, 0x08}},
                // xor ecx, ecx; mov cl, [eax+4Ah]; push ecx; mov ecx, offset manager
                {0x6CC3E7, {0x33, 0xC9, 0x8A, 0x48, 0x4A, 0x51, 0xB9}},
                // The manager's set-up: 210 records of 224 bytes, its words cleared.
                {0x6F5339, Le32(FakeHandling::kGameEntries)},
                {0x6F5349, Le32(FakeHandling::kGameRecordSize)},
                {0x6F5355, Le32(12681)},
                {0x5BD83D, {0x89, 0x4C, 0x24, 0x20}},
                {0x5BE449, {0x8B, 0x7C, 0x24, 0x1C}},
                {0x5BE44D, {0x89, 0x44, 0x24, 0x10}},
                // The functions the client replaces begin as functions do.
                {functions::kFindHandlingId.address, {0x53, 0x56, 0x57, 0x8B, 0xF9}},
                {functions::kFlyingHandlingRecord.address, {0x8B, 0x44, 0x24, 0x04, 0x8B}},
                {functions::kBoatHandlingRecord.address, {0x8B, 0x44, 0x24, 0x04, 0x8B}},
                // mov ecx, offset manager; jmp set-up
                {kManagerStaticSetUp, {0xB9}},
                {0x6BF512, {0x83, 0xC4, 0x08, 0x8B, 0x44, 0x24, 0x34}},
                {0x6CE3C6, {0x0F, 0xB6, 0x45, 0x4A, 0x69, 0xC0, 0xE0, 0x00, 0x00, 0x00, 0x8B, 0x4C, 0x24}},
                // sub esp, 0FCh; push ebp; push esi
                {functions::kLoadHandlingFile.address, {0x81, 0xEC, 0xFC, 0x00, 0x00, 0x00, 0x55, 0x56}},
                {0x5BD8FC, {0x8D, 0x44, 0x24, 0x10, 0x50}},
                {0x5BDBD8, {0x8D, 0x44, 0x24, 0x10, 0x50}},
                {0x5BDA44, {0x8D, 0x44, 0x24, 0x10, 0x50}},
                {0x5BE1D3, {0x8D, 0x44, 0x24, 0x10, 0x50}},
                // push dword [esp+2Ch]; push ecx
                {kFileEnd, {0xFF, 0x74, 0x24, 0x2C, 0x51}},
                {kRcBanditCheck, {0x83, 0x39, 0x5C, 0x75, 0x19}},
                {kBikeCheck, {0xF6, 0x41, 0xCF, 0x01, 0x74}},
            };
            // With the B9 above, the static set-up becomes mov ecx, manager (five bytes) followed
            // by a five-byte E9 jump to the manager's set-up.
            code.push_back({kManagerStaticSetUp + 1, manager});
            std::vector<std::uint8_t> jump{opcodes::kJumpRelative};
            const auto setUp = RelativeFrom(kManagerStaticSetUp + 5, kManagerSetUp);
            jump.insert(jump.end(), setUp.begin(), setUp.end());
            code.push_back({kManagerStaticSetUp + 5, jump});
            // mov ecx, offset manager; call the reader / the lookup
            for (const auto& [site, target] : {std::pair{kReadFileCall, functions::kLoadHandlingFile.address},
                                               std::pair{game::sites::kVehicleLineHandlingId.address,
                                                         functions::kFindHandlingId.address}})
            {
                // Only the mov opcode goes five bytes before each call. The four bytes between are
                // the mov's operand, which Manager and ReadHandlingFile read back as the manager.
                code.push_back({site - 5, {0xB9}});
                std::vector<std::uint8_t> call{opcodes::kCallRelative};
                const auto displacement = RelativeFrom(site, target);
                call.insert(call.end(), displacement.begin(), displacement.end());
                code.push_back({site, call});
            }
            // Each indexed access gets its 0F B6 byte load of the id, its stride operand, and its
            // base operand, which is the records' address plus the field's offset.
            for (const IndexedAccess& access : kIndexedAccesses)
            {
                code.push_back({access.indexLoad, {0x0F, 0xB6}});
                code.push_back({access.stride, Le32(FakeHandling::kGameRecordSize)});
                code.push_back({access.address, Le32(FakeHandling::kGameRecords + access.field)});
            }
            for (const GameAddress load : kIndexLoads)
            {
                code.push_back({load, {0x0F, 0xB6}});
            }
            for (const GameAddress operand : kManagerOperands)
            {
                code.push_back({operand, manager});
            }
            for (const GameAddress operand : kManagerPlus4Operands)
            {
                code.push_back({operand, Le32(FakeHandling::kGameManager + 4)});
            }
            return code;
        }

        // The game's handling file: its cars, then the bike, flying and boat
        // data of three of them.
        struct FileLine
        {
            Section section;
            const char* name;
            float mass;
            char driveType;
            char engineType;
            float engineAcceleration;
            std::uint32_t modelFlags;
        };
        // Seven car lines come first. The bike, flying and boat lines name cars already listed,
        // and their zero values are never written, since ReadFile writes values only for car
        // lines.
        constexpr FileLine kHandlingFile[] = {
            {Section::Car, "LANDSTAL", 1700.0f, '4', 'D', 20.0f, 0x20},
            {Section::Car, "INFERNUS", 1400.0f, '4', 'P', 30.0f, 0x40002004},
            {Section::Car, "COPCARLA", 1600.0f, 'R', 'P', 24.0f, 0x0},
            {Section::Car, "PCJ600", 200.0f, 'R', 'P', 35.0f, 0x1000000},
            {Section::Car, "DODO", 5000.0f, 'R', 'P', 10.0f, 0x4000000},
            {Section::Car, "SPEEDER", 2200.0f, 'R', 'P', 15.0f, 0x8000000},
            {Section::Car, "RCBANDIT", 100.0f, 'R', 'E', 20.0f, 0x0},
            {Section::Bike, "PCJ600", 0, 0, 0, 0, 0},
            {Section::Flying, "DODO", 0, 0, 0, 0, 0},
            {Section::Boat, "SPEEDER", 0, 0, 0, 0, 0},
        };
        // The game reads the engine acceleration at 0.4 of what its file says.
        constexpr float kFileAccelerationScale = 0.4f;

        // Runs the stub the jump at `site` leads to.
        Registers RunStub(GameAddress site, Registers registers)
        {
            // The stub takes a register set and returns it as the game's code would leave it; eip
            // says where that code goes on.
            return code::Call<handling_stubs::StandIn>(FollowCallSite(site), registers);
        }

        Registers RunStub(GameAddress site, Registers registers, GameAddress continuation)
        {
            const Registers after = RunStub(site, registers);
            // A stub that goes on anywhere other than the expected continuation is treated as an
            // error of the simulation.
            if (after.eip != continuation)
            {
                throw std::logic_error(fmt::format("the code at {:#010x} went on at {:#010x}, not at {:#010x}", site,
                                                   after.eip, continuation));
            }
            return after;
        }
    }

    FakeHandling& FakeHandling::Instance()
    {
        static FakeHandling handling;
        return handling;
    }

    void FakeHandling::Install()
    {
        // Names, conversions and the line count from an earlier install are dropped; game memory
        // is not cleared here.
        ownNames_.clear();
        conversions_.clear();
        linesRead_ = 0;
        LayOutCode();

        // The drive-type questions, from the game's own records.
        DefineFunction(functions::kHasFrontWheelDrive, [](GameAddress, std::uint32_t id) {
            // Only the low byte of the id picks the record: 0x105 reads record 5. Drive type 'R'
            // answers no to front-wheel drive and 'F' answers no to rear; '4' answers yes to both,
            // so LANDSTAL drives all four wheels.
            return members::kHandlingDriveType.Read(kGameRecords + (id & 0xFF) * kGameRecordSize) != 'R';
        });
        DefineFunction(functions::kHasRearWheelDrive, [](GameAddress, std::uint32_t id) {
            return members::kHandlingDriveType.Read(kGameRecords + (id & 0xFF) * kGameRecordSize) != 'F';
        });
        using FindSig = decltype(functions::kFindHandlingId)::Sig;
        DefineFunction(functions::kFindHandlingId, [this](GameAddress manager, GameAddress name) {
            // A jump the client wrote at the function's start takes the question. Otherwise the id
            // is the name's index in ownNames_, found by exact comparison: LANDSTAL gives 0, an
            // unknown name -1.
            if (const auto id = CallRedirection<FindSig>(functions::kFindHandlingId.address, manager, name))
            {
                return *id;
            }
            const std::string text = memory::ReadText(name);
            const auto found = std::find(ownNames_.begin(), ownNames_.end(), text);
            return found == ownNames_.end() ? -1 : static_cast<std::int32_t>(found - ownNames_.begin());
        });
        // The game's own flying and boat records follow its car records.
        using RecordSig = decltype(functions::kFlyingHandlingRecord)::Sig;
        // The game's own flying records start right after the car records: 24 of 88 bytes, then 12
        // boat records of 60 bytes.
        constexpr GameAddress kOwnFlying = kGameRecords + kGameEntries * kGameRecordSize;
        constexpr GameAddress kOwnBoats = kOwnFlying + 24 * 88;
        DefineFunction(functions::kFlyingHandlingRecord, [](GameAddress manager, std::uint32_t id) {
            // Without a client jump, the id wraps within the 24 flying records: id 25 gives 25 %
            // 24 = 1, the record at kOwnFlying + 88.
            return CallRedirection<RecordSig>(functions::kFlyingHandlingRecord.address, manager, id)
                .value_or(kOwnFlying + (id & 0xFF) % 24 * 88);
        });
        DefineFunction(functions::kBoatHandlingRecord, [](GameAddress manager, std::uint32_t id) {
            // Boats wrap within 12: id 13 gives the record at kOwnBoats + 60.
            return CallRedirection<RecordSig>(functions::kBoatHandlingRecord.address, manager, id)
                .value_or(kOwnBoats + (id & 0xFF) % 12 * 60);
        });
        DefineFunction(functions::kHandlingConvertUnits,
                       [this](GameAddress manager, GameAddress record) { Convert(manager, record); });
        DefineFunction(functions::kLoadHandlingFile, [this](GameAddress manager) { ReadFile(manager); });
        // What the call that reads the file goes to once the client moved it.
        DefineFunction<decltype(functions::kLoadHandlingFile)::Sig>(
            kManagerInitialise, [](GameAddress manager) { functions::kLoadHandlingFile.Call(manager); });
    }

    void FakeHandling::LayOutCode()
    {
        // The section that holds the first indexed access is code too.
        SetPageProtection(0x1565000, memory::kPageSize, memory::kExecuteRead);
        for (const Code& code : OriginalCode())
        {
            // WriteCode restores each page's protection, so code pages keep what MapGameMemory
            // gave them.
            WriteCode(code.address, code.bytes);
        }
    }

    GameAddress FakeHandling::Manager() const
    {
        // The manager is the operand of the mov before the vehicle-line lookup. Every query below
        // uses whatever that operand now holds.
        return memory::Read<GameAddress>(game::sites::kVehicleLineHandlingId.address - 4);
    }

    std::size_t FakeHandling::ReadHandlingFile()
    {
        using ReadSig = decltype(functions::kLoadHandlingFile)::Sig;
        // Reset here and counted up by ReadFile, one per line.
        linesRead_ = 0;
        // Calls whatever the read-file call now leads to, passing the mov operand before it as the
        // manager.
        code::Call<ReadSig>(FollowCallSite(kReadFileCall), memory::Read<GameAddress>(kReadFileCall - 4));
        return linesRead_;
    }

    std::int32_t FakeHandling::FindHandlingId(const std::string& name) const
    {
        // The name is placed in game memory as text, because the lookup takes an address.
        const GameText text(name);
        return functions::kFindHandlingId.Call(Manager(), text.Address());
    }

    std::int32_t FakeHandling::VehicleLineHandlingId(const std::string& name) const
    {
        const GameText text(name);
        // This goes through the call site rather than the function, so a retargeted call at the
        // vehicle-line site is what answers.
        return RunCallSite(game::sites::kVehicleLineHandlingId, Manager(), text.Address());
    }

    bool FakeHandling::FrontWheelsDrive(std::uint32_t id) const
    {
        return functions::kHasFrontWheelDrive.Call(Manager(), id);
    }

    bool FakeHandling::RearWheelsDrive(std::uint32_t id) const
    {
        return functions::kHasRearWheelDrive.Call(Manager(), id);
    }

    std::optional<FakeHandling::Conversion> FakeHandling::ConversionOf(GameAddress record) const
    {
        const auto found = conversions_.find(record);
        // Returns nothing for a record that Convert has never seen.
        return found == conversions_.end() ? std::nullopt : std::optional(found->second);
    }

    GameAddress FakeHandling::OwnRecord(const std::string& name)
    {
        auto found = std::find(ownNames_.begin(), ownNames_.end(), name);
        if (found == ownNames_.end())
        {
            // A name already listed keeps its id. A new name once every manager entry is taken is
            // an error.
            if (ownNames_.size() >= kGameEntries)
            {
                throw std::logic_error("the game's handling file has more entries than its manager holds");
            }
            ownNames_.push_back(name);
            found = ownNames_.end() - 1;
        }
        const auto id = static_cast<std::uint32_t>(found - ownNames_.begin());
        const GameAddress record = kGameRecords + id * kGameRecordSize;
        // The id is written into the record each time, repeated names included.
        members::kHandlingId.Write(record, id);
        return record;
    }

    // The game's conversion of a record to its units: here the reciprocal of
    // the mass, and its two questions about the record, asked where the
    // client's code now answers them.
    void FakeHandling::Convert(GameAddress, GameAddress record)
    {
        // The first conversion of a record creates its entry; count then counts how often the same
        // record is converted.
        Conversion& conversion = conversions_[record];
        ++conversion.count;
        const float mass = members::kHandlingMass.Read(record);
        // The word at offset 8 gets 1 / mass, for example 1/1700 for LANDSTAL; a mass of 0 gives 0
        // instead of infinity.
        memory::Write<float>(record + 0x08, mass != 0 ? 1.0f / mass : 0.0f);
        // Each question is asked only when the client has a jump at it; otherwise the field keeps
        // its earlier value. The answer is yes when the stub goes on at the yes address.
        if (Redirected(kRcBanditCheck))
        {
            Registers r;
            r.ecx = record;
            conversion.rcBandit = RunStub(kRcBanditCheck, r).eip == kRcBanditYes;
        }
        if (Redirected(kBikeCheck))
        {
            Registers r;
            r.ecx = record;
            conversion.bike = RunStub(kBikeCheck, r).eip == kBikeYes;
        }
    }

    void FakeHandling::ReadFile(GameAddress manager)
    {
        // The reader's stack frame.
        constexpr std::uint32_t kStackSize = 0x1000;
        // Each read gets a fresh 0x1000-byte stack; for a stack at S, ESP starts at S + 0xF00.
        const GameAddress stack = AllocateObject(kStackSize);
        Registers r;
        r.ecx = manager;
        r.esp = stack + kStackSize - 0x100;
        const GameAddress start = functions::kLoadHandlingFile.address;
        const bool patched = Redirected(start);
        if (patched)
        {
            // A client jump at the reader's start runs the reader's entry, which must go on at
            // kReaderBody; its registers carry over into the line loop.
            r = RunStub(start, r, kReaderBody);
        }
        for (const FileLine& line : kHandlingFile)
        {
            // The reader keeps the manager in EDI while it reads a line.
            r.edi = patched ? memory::Read<GameAddress>(r.esp + kReaderManagerSlot) : manager;
            const GameText name(line.name);
            // EAX carries the line's name address to the section stub.
            r.eax = name.Address();
            const SectionCode section = CodeOf(line.section);
            GameAddress record = 0;
            // A client jump at the section's line start runs its stub, which must go on at the
            // section's next address; the record is then read from that section's register.
            // Unpatched car lines get their own record, and unpatched bike, flying and boat lines
            // get none.
            if (Redirected(section.site))
            {
                r = RunStub(section.site, r, section.next);
                record = handling_stubs::RegisterIn(r, section.record);
            }
            else if (line.section == Section::Car)
            {
                record = OwnRecord(line.name);
            }
            // Values go only into car records that exist; a stub that leaves 0 in the register
            // skips the line.
            if (line.section == Section::Car && record != 0)
            {
                members::kHandlingMass.Write(record, line.mass);
                members::kHandlingDriveType.Write(record, line.driveType);
                members::kHandlingEngineType.Write(record, line.engineType);
                // The file's acceleration is stored at 0.4 of its value: PCJ600's 35.0 becomes
                // 14.0.
                members::kHandlingEngineAcceleration.Write(record, line.engineAcceleration * kFileAccelerationScale);
                members::kHandlingModelFlags.Write(record, line.modelFlags);
            }
            // Every line is counted, skipped ones too, so a full read reports 10.
            ++linesRead_;
        }
        // When the client took over the end of the file, its stub finishes the read, and the
        // game's own conversion loop below does not run.
        if (Redirected(kFileEnd))
        {
            RunStub(kFileEnd, r, kAfterFileEnd);
            return;
        }
        for (std::uint32_t id = 0; id < ownNames_.size(); ++id)
        {
            // Each own record, in id order, is converted through the conversion function's
            // address, which reaches Convert or whatever now answers there.
            functions::kHandlingConvertUnits.Call(manager, kGameRecords + id * kGameRecordSize);
        }
    }
}
