/*
 * Tests the patch functions on the simulated game address space. Each function writes its bytes at
 * a mapped address even when the page is read-execute, puts back the protection it found, and
 * returns false for unmapped addresses. Relative calls and jumps are encoded as the target minus
 * the address after the 5-byte instruction, stored little-endian. ReadCallTarget decodes E8, E9
 * and FF 15 sites. The last test copies written code into X86Emulator to confirm the processor
 * reaches the same targets. Each test maps game memory afresh before patching.
 */
#include "Host/Public/Memory.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Shared/Public/MemoryPatch.h"
#include "Support/X86Emulator.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace
{
    // Eight bytes cover a 6-byte patch plus the two bytes after it, which must stay unchanged.
    std::array<std::uint8_t, 8> ReadCode(GameAddress address)
    {
        std::array<std::uint8_t, 8> bytes{};
        host::memory::ReadBytes(address, bytes.data(), bytes.size());
        return bytes;
    }

    // The game's window patch, on the code pages of the simulated game image.
    TEST(MemoryPatch, WritesIntoCodePagesAndPutsTheirProtectionBack)
    {
        host::sim::MapGameMemory();
        constexpr GameAddress kJump = 0x746225;
        constexpr GameAddress kCall = 0x7455D5;
        ASSERT_EQ(host::memory::Query(kCall)->protection, host::memory::kExecuteRead);
        // Code pages are not writable as they are.
        EXPECT_THROW(host::memory::Write<std::uint8_t>(kCall, 0xCC), std::exception);

        // 0xEB is the x86 short jmp opcode.
        EXPECT_TRUE(patch::WriteByte(kJump, 0xEB));
        EXPECT_TRUE(patch::FillWithNop(kCall, 6));
        // Six 0x90 NOPs, with the two bytes after them left as zero.
        EXPECT_EQ(ReadCode(kCall), (std::array<std::uint8_t, 8>{0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0, 0}));
        EXPECT_TRUE(patch::WriteCall(kCall, 0x401000));
        // 0x401000 - (0x7455D5 + 5) = 0xFFCBBA26
        EXPECT_EQ(ReadCode(kCall), (std::array<std::uint8_t, 8>{0xE8, 0x26, 0xBA, 0xCB, 0xFF, 0x90, 0, 0}));
        // The call written at kCall left the byte patched earlier at kJump untouched.
        EXPECT_EQ(host::memory::Read<std::uint8_t>(kJump), 0xEB);

        EXPECT_EQ(host::memory::Query(kCall)->protection, host::memory::kExecuteRead);
        EXPECT_EQ(host::memory::Query(kJump)->protection, host::memory::kExecuteRead);
    }

    TEST(MemoryPatch, UnmappedMemoryIsLeftAloneAndReported)
    {
        host::sim::MapGameMemory();
        // 0x5000 is not mapped, so the write is refused; an empty byte list succeeds with nothing
        // to write.
        EXPECT_FALSE(patch::WriteByte(0x5000, 0xEB));
        EXPECT_FALSE(patch::WriteCall(0x00300000, 0x401000));
        EXPECT_TRUE(patch::WriteBytes(0x401000, {}));
    }

    std::vector<std::uint8_t> ReadSpan(GameAddress address, std::size_t size)
    {
        std::vector<std::uint8_t> bytes(size);
        host::memory::ReadBytes(address, bytes.data(), size);
        return bytes;
    }

    // Every verb writes its bytes through VirtualProtect and puts back the
    // protection it found, on code pages and on data pages alike.
    TEST(MemoryPatch, EachVerbWritesItsBytesAndRestoresTheProtection)
    {
        host::sim::MapGameMemory();
        struct Case
        {
            const char* name;
            std::function<bool(GameAddress)> write;
            std::vector<std::uint8_t> expected;
        };
        const Case cases[] = {
            {"value", [](GameAddress at) { return patch::Write<std::uint32_t>(at, 0x11223344); },
             {0x44, 0x33, 0x22, 0x11}},
            {"short value", [](GameAddress at) { return patch::Write<std::int16_t>(at, -2); }, {0xFE, 0xFF}},
            {"byte", [](GameAddress at) { return patch::WriteByte(at, 0xEB); }, {0xEB}},
            {"nops", [](GameAddress at) { return patch::FillWithNop(at, 3); }, {0x90, 0x90, 0x90}},
            // target - (address + 5), for a target 0x100 bytes further on
            {"call", [](GameAddress at) { return patch::WriteCall(at, at + 0x105); }, {0xE8, 0x00, 0x01, 0x00, 0x00}},
            {"jump back", [](GameAddress at) { return patch::WriteJump(at, at - 0x10); },
             {0xE9, 0xEB, 0xFF, 0xFF, 0xFF}},
            {"address operand", [](GameAddress at) { return patch::WriteAddress(at, 0x00C97C28); },
             {0x28, 0x7C, 0xC9, 0x00}},
        };
        // A fresh read-write page, so each verb is tried on a code address and on a data address.
        const GameAddress data = host::memory::Allocate(host::memory::kPageSize, host::memory::kReadWrite);
        ASSERT_NE(data, 0u);
        for (const Case& c : cases)
        {
            for (const GameAddress at : {GameAddress{0x4015F0}, data + 0x20})
            {
                const std::uint32_t before = host::memory::Query(at)->protection;
                ASSERT_TRUE(c.write(at)) << c.name;
                EXPECT_EQ(ReadSpan(at, c.expected.size()), c.expected) << c.name;
                // Whatever protection the page had before the write must be back afterwards, on
                // either kind of page.
                EXPECT_EQ(host::memory::Query(at)->protection, before) << c.name;
            }
        }
        host::memory::Free(data);

        // 0x00300000 is not mapped, so every verb is refused there.
        EXPECT_FALSE(patch::WriteJump(0x00300000, 0x401000));
        EXPECT_FALSE(patch::WriteAddress(0x00300000, 0x401000));
        EXPECT_FALSE(patch::Write<std::uint64_t>(0x00300000, 1));
    }

    TEST(MemoryPatch, ReadsTheTargetOfRelativeAndIndirectCalls)
    {
        host::sim::MapGameMemory();
        constexpr GameAddress kSite = 0x401700;
        constexpr GameAddress kImportSlot = 0x858100;
        struct Case
        {
            const char* name;
            std::vector<std::uint8_t> bytes;
            std::optional<GameAddress> target;
        };
        const Case cases[] = {
            // 0x401700 + 5 + 0x0B = 0x401710
            {"call forward", {0xE8, 0x0B, 0x00, 0x00, 0x00}, 0x401710},
            // 0x401705 - 0x105 = 0x401600
            {"jump back", {0xE9, 0xFB, 0xFE, 0xFF, 0xFF}, 0x401600},
            // call dword ptr [0x858100], which holds 0x30001000
            {"call through memory", {0xFF, 0x15, 0x00, 0x81, 0x85, 0x00}, 0x30001000},
            {"jump through memory is no call", {0xFF, 0x25, 0x00, 0x81, 0x85, 0x00}, std::nullopt},
            {"call through a register is no fixed target", {0xFF, 0xD0, 0x90, 0x90, 0x90}, std::nullopt},
            {"nops", {0x90, 0x90, 0x90, 0x90, 0x90}, std::nullopt},
        };
        // The slot is written first so the indirect call has a value to read.
        ASSERT_TRUE(patch::WriteAddress(kImportSlot, 0x30001000));
        for (const Case& c : cases)
        {
            // Every case rewrites the same site, so each decode sees only that case's bytes.
            ASSERT_TRUE(patch::WriteBytes(kSite, c.bytes)) << c.name;
            EXPECT_EQ(patch::ReadCallTarget(kSite), c.target) << c.name;
        }
    }

    // What the verbs write is what a processor executes: the emulator lands
    // where ReadCallTarget says each site goes.
    TEST(MemoryPatch, WrittenSitesTakeTheProcessorWhereReadCallTargetSays)
    {
        host::sim::MapGameMemory();
        X86Emulator emulator;
        std::vector<std::uint32_t> reached;
        // Registers a host callback in the emulator and returns its address; when called, it
        // records its id and returns it, so reached shows which targets ran and in what order.
        const auto native = [&](std::uint32_t id) {
            return emulator.AddNative(
                [&reached, id](std::span<const std::uint32_t>) {
                    reached.push_back(id);
                    return std::uint64_t{id};
                },
                0);
        };
        const std::uint32_t first = native(1);
        const std::uint32_t second = native(2);
        const std::uint32_t third = native(3);

        constexpr GameAddress kCall = 0x401800;
        constexpr GameAddress kJump = 0x401810;
        constexpr GameAddress kIndirect = 0x401820;
        constexpr GameAddress kSlot = 0x401840;
        constexpr std::uint8_t kReturn = 0xC3;
        // The call returns to kCall + 5, where the C3 ret ends the routine.
        ASSERT_TRUE(patch::WriteCall(kCall, first));
        ASSERT_TRUE(patch::WriteByte(kCall + 5, kReturn));
        ASSERT_TRUE(patch::WriteJump(kJump, second));
        // The window creation's form: six NOPs, then the indirect call over them.
        ASSERT_TRUE(patch::FillWithNop(kIndirect, 6));
        // FF 15 followed by 40 18 40 00 is call dword ptr [0x00401840], which is kSlot.
        const std::array<std::uint8_t, 6> indirect{0xFF, 0x15, 0x40, 0x18, 0x40, 0x00};
        ASSERT_TRUE(patch::WriteBytes(kIndirect, indirect));
        ASSERT_TRUE(patch::WriteByte(kIndirect + 6, kReturn));
        ASSERT_TRUE(patch::WriteAddress(kSlot, third));

        // 0x48 bytes from 0x401800 reach 0x401847, covering all three sites and the 4-byte slot at
        // 0x401840.
        emulator.Write(kCall, ReadSpan(kCall, 0x48));
        EXPECT_EQ(patch::ReadCallTarget(kCall), first);
        EXPECT_EQ(emulator.Call(kCall, {}).value, 1u);
        EXPECT_EQ(patch::ReadCallTarget(kJump), second);
        EXPECT_EQ(emulator.Call(kJump, {}).value, 2u);
        EXPECT_EQ(patch::ReadCallTarget(kIndirect), third);
        EXPECT_EQ(emulator.Call(kIndirect, {}).value, 3u);
        // Each native ran exactly once, in the order of the three calls.
        EXPECT_EQ(reached, (std::vector<std::uint32_t>{1, 2, 3}));
    }
}
