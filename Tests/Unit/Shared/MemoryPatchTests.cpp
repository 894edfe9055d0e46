#include "Host/Public/Memory.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Shared/Public/MemoryPatch.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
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

        EXPECT_TRUE(patch::WriteByte(kJump, 0xEB));
        EXPECT_TRUE(patch::FillWithNop(kCall, 6));
        EXPECT_EQ(ReadCode(kCall), (std::array<std::uint8_t, 8>{0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0, 0}));
        EXPECT_TRUE(patch::WriteCall(kCall, 0x401000));
        // 0x401000 - (0x7455D5 + 5) = 0xFFCBBA26
        EXPECT_EQ(ReadCode(kCall), (std::array<std::uint8_t, 8>{0xE8, 0x26, 0xBA, 0xCB, 0xFF, 0x90, 0, 0}));
        EXPECT_EQ(host::memory::Read<std::uint8_t>(kJump), 0xEB);

        EXPECT_EQ(host::memory::Query(kCall)->protection, host::memory::kExecuteRead);
        EXPECT_EQ(host::memory::Query(kJump)->protection, host::memory::kExecuteRead);
    }

    TEST(MemoryPatch, UnmappedMemoryIsLeftAloneAndReported)
    {
        host::sim::MapGameMemory();
        EXPECT_FALSE(patch::WriteByte(0x5000, 0xEB));
        EXPECT_FALSE(patch::WriteCall(0x00300000, 0x401000));
        EXPECT_TRUE(patch::WriteBytes(0x401000, {}));
    }
}
