/*
 * Checks the simulated game address space behind host::memory: allocation reuse after frees, freed
 * pages becoming unreachable, InspectBytes reporting the first byte it cannot read, and PlaceCode
 * putting bytes into execute-read memory. Each test maps game memory itself and then works only
 * through the public memory calls and the sim's InspectBytes.
 */
#include "Host/Public/CodePlacement.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/AddressSpace.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
    namespace memory = host::memory;

    TEST(SimMemory, AllocatingAndFreeingInALoopNeverExhaustsTheArena)
    {
        host::sim::MapGameMemory();
        constexpr std::uint32_t kBlock = 0x100000;
        // Many times the arena's size goes through the loop.
        for (std::uint32_t round = 0; round < 8 * host::sim::kArenaSize / kBlock; ++round)
        {
            const GameAddress block = memory::Allocate(kBlock, memory::kReadWrite);
            ASSERT_NE(block, 0u) << "round " << round;
            // Writing the block's last four bytes checks that the whole block is usable, not just
            // its start.
            memory::Write<std::uint32_t>(block + kBlock - 4, round);
            memory::Free(block);
        }
    }

    TEST(SimMemory, FreedPagesCannotBeReadUntilTheyAreAllocatedAgain)
    {
        host::sim::MapGameMemory();
        const GameAddress block = memory::Allocate(2 * memory::kPageSize, memory::kReadWrite);
        ASSERT_NE(block, 0u);
        memory::Write<std::uint32_t>(block, 0xDEADBEEF);
        memory::Free(block);

        // A freed block has no region to query or protect. InspectBytes reports the first address
        // it cannot read, here the start of the second page.
        EXPECT_EQ(memory::Query(block), std::nullopt);
        EXPECT_EQ(memory::Protect(block, 4, memory::kReadWrite), std::nullopt);
        std::uint32_t value = 0;
        EXPECT_EQ(host::sim::InspectBytes(block + memory::kPageSize, &value, sizeof value),
                  block + memory::kPageSize);

        // Nothing below it fitted before, so the same size lands there again,
        // zeroed and with its new protection.
        const GameAddress again = memory::Allocate(2 * memory::kPageSize, memory::kReadOnly);
        // Allocating the same size again returns the same address, zeroed and with the new
        // read-only protection, and the reported region reaches at least to the block's end.
        ASSERT_EQ(again, block);
        EXPECT_EQ(memory::Read<std::uint32_t>(again), 0u);
        const std::optional<memory::RegionInfo> region = memory::Query(again);
        ASSERT_TRUE(region);
        EXPECT_EQ(region->protection, memory::kReadOnly);
        EXPECT_GE(region->regionBase + region->regionSize, again + 2 * memory::kPageSize);
        memory::Free(again);
    }

    TEST(SimMemory, InspectingBytesCopiesWhatIsReadableAndNamesTheFirstByteThatIsNot)
    {
        host::sim::MapGameMemory();
        const GameAddress block = memory::Allocate(3 * memory::kPageSize, memory::kReadWrite);
        ASSERT_NE(block, 0u);
        const GameAddress second = block + memory::kPageSize;
        const GameAddress third = block + 2 * memory::kPageSize;
        // These four bytes straddle the page boundary: 01 02 end the first page and 03 04 start
        // the second.
        memory::Write<std::uint32_t>(second - 2, 0x04030201);
        ASSERT_TRUE(memory::Protect(second, 1, memory::kReadWrite | memory::kGuard));
        ASSERT_TRUE(memory::Protect(third, 1, memory::kNoAccess));

        std::array<std::uint8_t, 2> bytes{};
        // Two bytes lying wholly in the first page are readable, so the call returns nullopt and
        // copies 01 02.
        EXPECT_EQ(host::sim::InspectBytes(second - 2, bytes.data(), bytes.size()), std::nullopt);
        EXPECT_EQ(bytes, (std::array<std::uint8_t, 2>{1, 2}));

        // A guard page is not readable for a debugger, and keeps its guard.
        std::array<std::uint8_t, 4> across{0xAA, 0xAA, 0xAA, 0xAA};
        // Four bytes that reach into the guarded page stop at its first byte, second, and in this
        // case the buffer is left as it was.
        EXPECT_EQ(host::sim::InspectBytes(second - 2, across.data(), across.size()), second);
        EXPECT_EQ(across, (std::array<std::uint8_t, 4>{0xAA, 0xAA, 0xAA, 0xAA}));
        // Inspecting did not use up the guard: the protection still carries kGuard.
        EXPECT_EQ(memory::Query(second)->protection, memory::kReadWrite | memory::kGuard);

        // Inside a no-access page the exact byte asked for, third + 5, is reported. Near the top
        // of the 32-bit range, 0xFFFFFFFE itself is reported.
        EXPECT_EQ(host::sim::InspectBytes(third + 5, across.data(), 1), third + 5);
        EXPECT_EQ(host::sim::InspectBytes(0xFFFFFFFE, across.data(), 4), 0xFFFFFFFEu);
        memory::Free(block);
    }

    TEST(SimMemory, PlacedCodeIsExecuteReadAndHoldsItsBytes)
    {
        host::sim::MapGameMemory();
        const std::vector<std::uint8_t> ret = {0x33, 0xC0, 0xC3};
        // Placed code is mapped execute-read and holds exactly the given bytes.
        const GameAddress placed = memory::PlaceCode(ret);
        ASSERT_NE(placed, 0u);
        ASSERT_TRUE(memory::Query(placed).has_value());
        EXPECT_EQ(memory::Query(placed)->protection, memory::kExecuteRead);
        std::vector<std::uint8_t> held(ret.size());
        memory::ReadBytes(placed, held.data(), held.size());
        EXPECT_EQ(held, ret);

        // Code built for where it lies is given that address; bytes of
        // another size than reserved are not placed.
        GameAddress builtFor = 0;
        // The builder is called with the reserved address and must return exactly 4 bytes;
        // PlaceCode returns that same address.
        const GameAddress built = memory::PlaceCode(4, [&](GameAddress at) {
            builtFor = at;
            return std::vector<std::uint8_t>{0xC2, 0x04, 0x00, 0x90};
        });
        EXPECT_EQ(built, builtFor);
        EXPECT_EQ(memory::Read<std::uint8_t>(built + 1), 0x04);
        // A builder that returns 1 byte for a 4-byte reservation makes PlaceCode return 0.
        EXPECT_EQ(memory::PlaceCode(4, [](GameAddress) { return std::vector<std::uint8_t>{0xC3}; }), 0u);
    }
}
