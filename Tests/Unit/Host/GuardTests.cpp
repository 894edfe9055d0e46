/*
 * Checks host::seh::Guard: it returns true when its body runs to the end and false when a memory
 * fault or a structured exception ends the body early, and it lets any other exception propagate
 * to the caller.
 */
#include "Host/Public/Exceptions.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/Faults.h"
#include "Host/Sim/World/AddressSpace.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
    TEST(Guard, FaultsEndTheBodyOtherErrorsPassThrough)
    {
        host::sim::MapGameMemory();
        int steps = 0;

        EXPECT_TRUE(host::seh::Guard([&] { ++steps; }));
        EXPECT_FALSE(host::seh::Guard([&] {
            host::memory::Read<int>(0x10);
            ++steps;
        }));
        EXPECT_FALSE(host::seh::Guard([&] {
            throw host::sim::StructuredException({{host::seh::kAccessViolation, 0, 0x401000, {0, 0x10}}, {}});
        }));
        // Only the first body's increment ran: the read at 0x10 faults before the second one.
        EXPECT_EQ(steps, 1);

        EXPECT_THROW(host::seh::Guard([] { throw std::logic_error("not a fault"); }), std::logic_error);
    }
}
