// The stubs the handling patches place, run as what each host places: the
// x86 code under the emulator, and the simulated host's stand-in. One table
// of cases holds both to what the game's code expects of each stub.
#include "Client/Private/Patches/HandlingCodeRewrites.h"
#include "Host/Kit/HandlingStubCode.h"
#include "Host/Public/Code.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Support/X86Emulator.h"

#include <gtest/gtest.h>

#include <unicorn/unicorn.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    namespace stubs = host::handling_stubs;
    using stubs::Registers;
    using Section = handling_code::Section;

    // Game memory both machines have: objects, the table's slot, a stack.
    constexpr GameAddress kData = 0x01400000;
    // The block kData to kData + 0x10000 is mapped on both machines. kTableSlot, kObject, kText
    // and kStack all fall inside it.
    constexpr std::uint32_t kDataSize = 0x10000;
    constexpr GameAddress kTableSlot = kData;
    // kTable lies outside the mapped block. The tests only compare addresses derived from it.
    constexpr GameAddress kTable = 0x02000000;
    constexpr GameAddress kObject = kData + 0x1000;
    constexpr GameAddress kText = kData + 0x2000;
    // The stack starts 0x1000 below the block's end. Stubs that push, down to kStack - 0x104, and
    // tests that write above it, up to kStack + 0x3C, stay in mapped memory.
    constexpr GameAddress kStack = kData + 0xF000;
    // What the client's functions answer.
    constexpr GameAddress kBikeRecordBase = 0x0B100000;
    // The getters answer base plus id or base plus section, so each result shows which argument
    // arrived. For example, bike id 0x123 returns 0x0B100123.
    constexpr GameAddress kSectionRecordBase = 0x05EC0000;

    // One recorded call: its label, its 32-bit arguments, and whether the stack was aligned. The
    // emulator sets aligned after the call is recorded, while the simulated host leaves the
    // default true.
    struct Call
    {
        std::string function;
        std::vector<std::uint32_t> arguments;
        // The stack pointer at the call ended in 0 after the return address.
        bool aligned = true;
    };

    // What the stubs call, recording each call.
    struct ClientSide
    {
        std::vector<Call> calls;
        // Each machine sets this in Targets, because only the machine can read a string out of its
        // own memory. SectionRecord calls it, so Targets must run before any stub.
        std::function<std::string(GameAddress)> readText;
        std::string lastName;

        // Answers kBikeRecordBase + id, so the result reveals which id the stub passed.
        GameAddress BikeRecord(std::uint32_t id)
        {
            calls.push_back({"bike_record", {id}});
            return kBikeRecordBase + id;
        }
        // Reads the name while the call runs, so the test sees the text that the pointer led to at
        // that moment.
        GameAddress SectionRecord(GameAddress manager, GameAddress name, std::uint32_t section)
        {
            calls.push_back({"section_record", {manager, name, section}});
            lastName = readText(name);
            return kSectionRecordBase + section;
        }
        // Returns nothing. The emulator's wrapper answers 0 on its behalf.
        void FileEnd(GameAddress manager)
        {
            calls.push_back({"file_end", {manager}});
        }
    };

    class Machine
    {
    public:
        virtual ~Machine() = default;
        virtual const char* Name() const = 0;
        virtual void Write(GameAddress address, std::span<const std::uint8_t> bytes) = 0;
        virtual std::vector<std::uint8_t> Read(GameAddress address, std::size_t size) = 0;
        virtual handling_code::StubTargets Targets(ClientSide& client) = 0;
        virtual Registers Run(const stubs::Stub& stub, Registers registers, std::vector<GameAddress> stops) = 0;

        // Copies the four bytes of value as they lie in host memory.
        void Write32(GameAddress address, std::uint32_t value)
        {
            Write(address, std::span(reinterpret_cast<const std::uint8_t*>(&value), 4));
        }
        std::uint32_t Read32(GameAddress address)
        {
            const std::vector<std::uint8_t> bytes = Read(address, 4);
            std::uint32_t value;
            // memcpy reads the four bytes without assuming alignment or breaking aliasing rules.
            std::memcpy(&value, bytes.data(), 4);
            return value;
        }
        std::string ReadText(GameAddress address)
        {
            std::string text;
            // Reads one byte at a time until a zero byte. The text has no length limit, so a
            // terminator must lie in mapped memory.
            for (char c; (c = static_cast<char>(Read(address + text.size(), 1)[0])) != '\0';)
            {
                text.push_back(c);
            }
            return text;
        }
    };

    class EmulatorMachine : public Machine
    {
    public:
        EmulatorMachine()
        {
            // Only the data block is mapped here. Each Run writes the stub's code at kKitBase.
            emulator_.MapData(kData, kDataSize);
        }
        const char* Name() const override
        {
            return "x86";
        }
        void Write(GameAddress address, std::span<const std::uint8_t> bytes) override
        {
            emulator_.Write(address, bytes);
        }
        std::vector<std::uint8_t> Read(GameAddress address, std::size_t size) override
        {
            return emulator_.Read(address, size);
        }
        handling_code::StubTargets Targets(ClientSide& client) override
        {
            client.readText = [this](GameAddress address) { return ReadText(address); };
            // Samples esp as the native is entered. A value of 12 mod 16 is what a multiple of 16
            // becomes after a 4-byte return address is pushed: 0x1400F000 - 4 = 0x1400EFFC.
            const auto aligned = [this] { return emulator_.Register(UC_X86_REG_ESP) % 16 == 12; };
            // Wraps body as an emulator native taking count 32-bit arguments. Alignment is sampled
            // before body runs, then stamped on the call that body just recorded, which is the
            // last one.
            const auto native = [&](auto body, std::size_t count) {
                return emulator_.AddNative(
                    [&client, body, aligned](std::span<const std::uint32_t> a) {
                        const bool wasAligned = aligned();
                        const std::uint64_t result = body(a);
                        client.calls.back().aligned = wasAligned;
                        return result;
                    },
                    count);
            };
            // Both machines list the targets in the same order: the table slot, the bike record,
            // the section record and the file end.
            return {kTableSlot,
                    native([&client](std::span<const std::uint32_t> a) { return client.BikeRecord(a[0]); }, 1),
                    native([&client](std::span<const std::uint32_t> a) {
                        return client.SectionRecord(a[0], a[1], a[2]);
                    },
                           3),
                    native(
                        [&client](std::span<const std::uint32_t> a) {
                            client.FileEnd(a[0]);
                            return std::uint64_t{0};
                        },
                        1)};
        }
        Registers Run(const stubs::Stub& stub, Registers r, std::vector<GameAddress> stops) override
        {
            // Builds the stub's code afresh for every run and writes it at kKitBase, where
            // execution starts.
            emulator_.Write(X86Emulator::kKitBase, kit::BuildHandlingStub(stub));
            // This array and values pair each Unicorn register with the field of r in the same
            // position. One loop loads them and the other copies them back.
            const int regs[] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_EBX,
                                UC_X86_REG_ESP, UC_X86_REG_EBP, UC_X86_REG_ESI, UC_X86_REG_EDI};
            std::uint32_t* values[] = {&r.eax, &r.ecx, &r.edx, &r.ebx, &r.esp, &r.ebp, &r.esi, &r.edi};
            for (int i = 0; i < 8; ++i)
            {
                emulator_.SetRegister(regs[i], *values[i]);
            }
            // eip comes back as the stop address that ended the run.
            r.eip = emulator_.RunUntil(X86Emulator::kKitBase, stops);
            for (int i = 0; i < 8; ++i)
            {
                *values[i] = emulator_.Register(regs[i]);
            }
            return r;
        }

    private:
        X86Emulator emulator_;
    };

    class SimMachine : public Machine
    {
    public:
        SimMachine()
        {
            // Maps the simulated game memory, then zeroes the data block so that anything a test
            // did not write reads as zero.
            host::sim::MapGameMemory();
            const std::vector<std::uint8_t> zeros(kDataSize);
            host::memory::WriteBytes(kData, zeros.data(), zeros.size());
        }
        const char* Name() const override
        {
            return "simulated";
        }
        void Write(GameAddress address, std::span<const std::uint8_t> bytes) override
        {
            host::memory::WriteBytes(address, bytes.data(), bytes.size());
        }
        std::vector<std::uint8_t> Read(GameAddress address, std::size_t size) override
        {
            std::vector<std::uint8_t> bytes(size);
            host::memory::ReadBytes(address, bytes.data(), size);
            return bytes;
        }
        handling_code::StubTargets Targets(ClientSide& client) override
        {
            client.readText = [](GameAddress address) { return host::memory::ReadText(address); };
            using host::code::detail::Register;
            using host::SignatureId;
            // Registers a host function under each stub signature, in the same order the emulator
            // machine returns its natives.
            return {kTableSlot,
                    Register(SignatureId<stubs::RecordOfId>(),
                             std::function<stubs::RecordOfId::Function>(
                                 [&client](std::uint32_t id) { return client.BikeRecord(id); })),
                    Register(SignatureId<stubs::SectionRecord>(),
                             std::function<stubs::SectionRecord::Function>(
                                 [&client](GameAddress m, GameAddress n, std::uint32_t s) {
                                     return client.SectionRecord(m, n, s);
                                 })),
                    Register(SignatureId<stubs::FileEnd>(), std::function<stubs::FileEnd::Function>(
                                                                [&client](GameAddress m) { client.FileEnd(m); }))};
        }
        Registers Run(const stubs::Stub& stub, Registers r, std::vector<GameAddress>) override
        {
            return host::code::Call<stubs::StandIn>(stubs::Place(stub), r);
        }
    };

    // Registers with a different value each, to see what a stub keeps.
    Registers Distinct()
    {
        Registers r;
        r.eax = 0xA0A0A0A0;
        r.ecx = 0xC0C0C0C0;
        r.edx = 0xD0D0D0D0;
        r.ebx = 0xB0B0B0B0;
        // esp is the one register that must point at mapped memory, so it starts at kStack.
        r.esp = kStack;
        r.ebp = 0xBB00BB00;
        r.esi = 0x51515151;
        r.edi = 0xD1D1D1D1;
        return r;
    }

    class HandlingStubTest : public ::testing::TestWithParam<bool>
    {
    protected:
        HandlingStubTest()
        {
            if (GetParam())
            {
                machine_ = std::make_unique<EmulatorMachine>();
            }
            else
            {
                machine_ = std::make_unique<SimMachine>();
            }
            // Targets runs first: it wires ClientSide's readText and yields the call targets that
            // the stub sites are built with.
            sites_ = handling_code::StubSites(machine_->Targets(client_));
            // The set-up test's ecx can only become kTable through this slot.
            machine_->Write32(kTableSlot, kTable);
        }

        // Searches the sites one by one. A site that no rewrite covers throws logic_error, which
        // fails the test.
        const stubs::Stub& StubAt(GameAddress site)
        {
            for (const handling_code::StubSite& s : sites_)
            {
                if (s.site == site)
                {
                    return s.stub;
                }
            }
            throw std::logic_error("no stub at that site");
        }

        Registers Run(GameAddress site, Registers r, std::vector<GameAddress> stops)
        {
            return machine_->Run(StubAt(site), r, std::move(stops));
        }

        std::unique_ptr<Machine> machine_;
        ClientSide client_;
        std::vector<handling_code::StubSite> sites_;
    };

    // Only ecx may change, to the table's address, and the run must stop at 0x6F5330.
    TEST_P(HandlingStubTest, TheManagersSetUpRunsOnTheTable)
    {
        Registers r = Distinct();
        const Registers after = Run(0x8543D0, r, {0x6F5330});
        r.ecx = kTable;
        r.eip = 0x6F5330;
        EXPECT_EQ(std::tie(after.eax, after.ecx, after.edx, after.ebx, after.esp, after.ebp, after.esi, after.edi,
                           after.eip),
                  std::tie(r.eax, r.ecx, r.edx, r.ebx, r.esp, r.ebp, r.esi, r.edi, r.eip));
    }

    TEST_P(HandlingStubTest, ANewBikeTakesItsRecordsFromTheTable)
    {
        Registers r = Distinct();
        r.esi = kObject;
        // Eight bytes the stub drops, then the id 0x34 bytes above.
        machine_->Write32(kStack + 8 + 0x34, 0x123);
        const Registers after = Run(0x6BF512, r, {0x6BF53E});
        // For id 0x123: 0x02000000 + 36 + 0x123 * 256 = 0x02012324.
        const GameAddress entry = kTable + 36 + 0x123 * 256;
        EXPECT_EQ(after.eip, 0x6BF53Eu);
        EXPECT_EQ(after.esp, kStack + 8);
        // The object gets the bike record at +0x63C and the entry at +0x384, and ecx and edx are
        // left holding the entry and the id.
        EXPECT_EQ(machine_->Read32(kObject + 0x63C), kBikeRecordBase + 0x123);
        EXPECT_EQ(machine_->Read32(kObject + 0x384), entry);
        EXPECT_EQ(after.ecx, entry);
        EXPECT_EQ(after.edx, 0x123u);
        EXPECT_EQ(std::tie(after.eax, after.ebx, after.ebp, after.esi, after.edi),
                  std::tie(r.eax, r.ebx, r.ebp, r.esi, r.edi));
        // Exactly one client call, the bike record, made with the stack aligned.
        ASSERT_EQ(client_.calls.size(), 1u);
        EXPECT_TRUE(client_.calls[0].aligned);
    }

    TEST_P(HandlingStubTest, AModelsBikeRecordComesFromItsSixteenBitHandlingId)
    {
        Registers r = Distinct();
        r.ebp = kObject;
        // The id at 0x4A, and a byte after it that is not part of it.
        machine_->Write(kObject + 0x4A, std::vector<std::uint8_t>{0x34, 0x01, 0xFF});
        const Registers after = Run(0x6CE3C6, r, {0x6CE3D3});
        EXPECT_EQ(after.eip, 0x6CE3D3u);
        // The bytes 0x34, 0x01 read as little-endian give 0x134. A 32-bit read would have taken
        // the 0xFF as well, so this result shows that only 16 bits were used.
        EXPECT_EQ(after.ecx, kBikeRecordBase + 0x134);
        EXPECT_EQ(std::tie(after.eax, after.edx, after.ebx, after.esp, after.ebp, after.esi, after.edi),
                  std::tie(r.eax, r.edx, r.ebx, r.esp, r.ebp, r.esi, r.edi));
    }

    TEST_P(HandlingStubTest, TheReadersEntryKeepsTheManagerInItsFrame)
    {
        Registers r = Distinct();
        r.ecx = kTable;
        const Registers after = Run(0x5BD830, r, {0x5BD838});
        EXPECT_EQ(after.eip, 0x5BD838u);
        // The stub reserves 0xFC bytes and pushes two registers (8 bytes), leaving esp at kStack -
        // 0x104.
        EXPECT_EQ(after.esp, kStack - 0xFC - 8);
        // esi lies on top and ebp just above it, so ebp was pushed first.
        EXPECT_EQ(machine_->Read32(after.esp), r.esi);
        EXPECT_EQ(machine_->Read32(after.esp + 4), r.ebp);
        // The manager goes at esp + 0x1C of the new frame, the same offset from esp at which the
        // file-end test places it.
        EXPECT_EQ(machine_->Read32(after.esp + 0x1C), kTable);
        EXPECT_EQ(std::tie(after.eax, after.ecx, after.edx, after.ebx, after.ebp, after.esi, after.edi),
                  std::tie(r.eax, r.ecx, r.edx, r.ebx, r.ebp, r.esi, r.edi));
    }

    TEST_P(HandlingStubTest, EachSectionOfTheFileGetsItsRecordByName)
    {
        struct Case
        {
            GameAddress site;
            Section section;
            // The register that must receive the record. A pointer to member lets one loop set and
            // check a different register per case.
            std::uint32_t Registers::*output;
            GameAddress next;
        };
        const Case cases[] = {
            {0x5BD8FC, Section::Bike, &Registers::esi, 0x5BD9D2},
            {0x5BDBD8, Section::Boat, &Registers::edi, 0x5BDCA0},
            {0x5BDA44, Section::Flying, &Registers::esi, 0x5BDB6E},
            {0x5BE1D3, Section::Car, &Registers::ebp, 0x5BE430},
        };
        const std::string name = "LANDSTAL";
        // Writes LANDSTAL with its terminating zero, name.size() + 1 bytes, so ReadText stops at
        // its end.
        machine_->Write(kText, std::span(reinterpret_cast<const std::uint8_t*>(name.c_str()), name.size() + 1));
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.site);
            client_.calls.clear();
            Registers r = Distinct();
            // eax points at the name and edi at the manager. The stub must pass these as the first
            // two arguments and the section number as the third.
            r.eax = kText;
            r.edi = kTable;
            const Registers after = Run(c.site, r, {c.next});
            ASSERT_EQ(client_.calls.size(), 1u);
            EXPECT_EQ(client_.calls[0].arguments,
                      (std::vector<std::uint32_t>{kTable, kText, static_cast<std::uint32_t>(c.section)}));
            EXPECT_TRUE(client_.calls[0].aligned);
            EXPECT_EQ(client_.lastName, name);
            EXPECT_EQ(after.eip, c.next);
            Registers expected = r;
            // Only the output register may change, to the section's record: base plus the
            // section's number.
            expected.*c.output = kSectionRecordBase + static_cast<std::uint32_t>(c.section);
            EXPECT_EQ(std::tie(after.eax, after.ecx, after.edx, after.ebx, after.esp, after.ebp, after.esi, after.edi),
                      std::tie(expected.eax, expected.ecx, expected.edx, expected.ebx, expected.esp, expected.ebp,
                               expected.esi, expected.edi));
        }
    }

    TEST_P(HandlingStubTest, TheEndOfTheFileHandsOverTheManagerAndPushesWhatTheGameDid)
    {
        Registers r = Distinct();
        // With esp at kStack, the manager sits at esp + 0x1C and the marker value at esp + 0x2C.
        // The stub must hand the first to FileEnd and push the second.
        machine_->Write32(kStack + 0x1C, kTable);
        machine_->Write32(kStack + 0x2C, 0x600DF00D);
        const Registers after = Run(0x5BE468, r, {0x5BE46D});
        ASSERT_EQ(client_.calls.size(), 1u);
        EXPECT_EQ(client_.calls[0].function, "file_end");
        EXPECT_EQ(client_.calls[0].arguments, std::vector<std::uint32_t>{kTable});
        EXPECT_TRUE(client_.calls[0].aligned);
        EXPECT_EQ(after.eip, 0x5BE46Du);
        // One push: esp drops by four, and the top of the stack holds the marker from esp + 0x2C.
        EXPECT_EQ(after.esp, kStack - 4);
        EXPECT_EQ(machine_->Read32(after.esp), 0x600DF00Du);
        EXPECT_EQ(std::tie(after.eax, after.ecx, after.edx, after.ebx, after.ebp, after.esi, after.edi),
                  std::tie(r.eax, r.ecx, r.edx, r.ebx, r.ebp, r.esi, r.edi));
    }

    TEST_P(HandlingStubTest, OnlyAnEntryNamedExactlyRcBanditIsTheRcBandit)
    {
        struct Case
        {
            std::vector<std::uint8_t> name; // the 16 bytes of the field, as far as given
            GameAddress next;
        };
        const auto text = [](std::string s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
        // Only the letters RCBANDIT followed by a zero lead to 0x6F5161, whatever comes after the
        // zero. A longer name, a shorter one or a changed letter leads to 0x6F5178.
        const Case cases[] = {
            {text(std::string("RCBANDIT\0\0\0\0\0\0\0\0", 16)), 0x6F5161},
            {text(std::string("RCBANDIT\0junk", 13)), 0x6F5161},
            {text("RCBANDIT3"), 0x6F5178},
            {text(std::string("RCBANDI\0", 8)), 0x6F5178},
            {text(std::string("RCBANDIX\0", 9)), 0x6F5178},
            {text(std::string("XCBANDIT\0", 9)), 0x6F5178},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
            // Fills the 16-byte field with 0x7F first, so bytes past the given name are non-zero
            // and cannot pass for a terminator.
            machine_->Write(kObject + 224, std::vector<std::uint8_t>(16, 0x7F));
            machine_->Write(kObject + 224, c.name);
            Registers r = Distinct();
            r.ecx = kObject;
            const Registers after = Run(0x6F515A, r, {0x6F5161, 0x6F5178});
            EXPECT_EQ(after.eip, c.next);
            // Only eax, ecx, edx and esp are held to their starting values here.
            EXPECT_EQ(std::tie(after.eax, after.ecx, after.edx, after.esp), std::tie(r.eax, r.ecx, r.edx, r.esp));
        }
    }

    TEST_P(HandlingStubTest, TheConversionAsksWhetherTheEntryHasABikeRecord)
    {
        // A zero at offset 244 means no bike record and leads to 0x6F51CA. The non-zero address
        // 0x0B100040 leads to 0x6F51AC.
        for (const auto& [record, next] : {std::pair<std::uint32_t, GameAddress>{0, 0x6F51CA}, {0x0B100040, 0x6F51AC}})
        {
            machine_->Write32(kObject + 244, record);
            Registers r = Distinct();
            r.ecx = kObject;
            const Registers after = Run(0x6F519E, r, {0x6F51AC, 0x6F51CA});
            EXPECT_EQ(after.eip, next);
            EXPECT_EQ(after.ecx, kObject);
            EXPECT_EQ(after.esp, r.esp);
        }
    }

    INSTANTIATE_TEST_SUITE_P(BothHosts, HandlingStubTest, ::testing::Bool(),
                             [](const ::testing::TestParamInfo<bool>& info) {
                                 return info.param ? "X86" : "SimulatedStandIn";
                             });
}
