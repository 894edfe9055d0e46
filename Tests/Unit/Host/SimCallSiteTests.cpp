/*
 * Checks that host::sim::RunCallSite follows the bytes written at a call site in simulated game
 * memory to the function they lead to. SetUp maps the game memory and defines two functions at
 * fixed addresses, each appending its name to `calls`. It then writes one direct call site and one
 * site that calls through an import slot. The tests run the sites as written, after they are
 * patched to a client replacement, and after they are broken, and read `calls` to see which
 * functions actually ran.
 */
#include "Host/Public/CallSite.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/CallSites.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Shared/Public/MemoryPatch.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using Combine = host::Stdcall<std::int32_t(std::int32_t, std::int32_t)>;

    // A global, so the captureless lambdas and Replacement can all append to it; SetUp clears it.
    std::vector<std::string> calls;

    std::int32_t VLM_STDCALL Replacement(std::int32_t a, std::int32_t b)
    {
        calls.push_back("replacement");
        return a * b;
    }

    // Two functions of the simulated game and call sites to them, as the game
    // image holds them.
    class SimCallSiteTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            host::sim::MapGameMemory();
            calls.clear();
            host::sim::DefineFunction(kAdd, [](std::int32_t a, std::int32_t b) {
                calls.push_back("add");
                return a + b;
            });
            host::sim::DefineFunction(kImported, [](std::int32_t a, std::int32_t b) {
                calls.push_back("imported");
                return a - b;
            });
            ASSERT_TRUE(patch::WriteCall(kRelativeSite.address, kAdd.address));
            ASSERT_TRUE(patch::WriteAddress(kImportSlot, kImported.address));
            // The first test expects these bytes at kIndirectSite to reach kImported through
            // kImportSlot.
            const std::array<std::uint8_t, 6> callThroughSlot{0xFF, 0x15, 0x00, 0x82, 0x85, 0x00};
            ASSERT_TRUE(patch::WriteBytes(kIndirectSite.address, callThroughSlot));
        }

        static constexpr host::GameFunction<Combine> kAdd{0x401A00};
        static constexpr host::GameFunction<Combine> kImported{0x401A10};
        static constexpr GameAddress kImportSlot = 0x858200;
        static constexpr host::CallSite<Combine> kRelativeSite{0x401900};
        static constexpr host::CallSite<Combine> kIndirectSite{0x401910};
    };

    TEST_F(SimCallSiteTest, SitesCallWhatTheirBytesSay)
    {
        EXPECT_EQ(host::sim::RunCallSite(kRelativeSite, 6, 7), 13);
        // 6 - 7 = -1 shows the imported function ran, not add.
        EXPECT_EQ(host::sim::RunCallSite(kIndirectSite, 6, 7), -1);
        EXPECT_EQ(calls, (std::vector<std::string>{"add", "imported"}));
        EXPECT_EQ(kRelativeSite.Target()->address, kAdd.address);
        EXPECT_EQ(kIndirectSite.Target()->address, kImported.address);
    }

    // The window patch's form on both kinds of site: NOPs over the whole
    // instruction, then a 5-byte call to the client's replacement.
    TEST_F(SimCallSiteTest, PatchedSitesCallTheReplacement)
    {
        for (const host::CallSite<Combine>& site : {kRelativeSite, kIndirectSite})
        {
            // Calling SetUp again rewrites the unpatched bytes and clears `calls`, so each site is
            // patched from the same start.
            SetUp();
            // Six bytes cover the indirect site's whole instruction. The 5-byte call leaves byte 5
            // as a NOP, which the next check reads.
            ASSERT_TRUE(patch::FillWithNop(site.address, 6));
            ASSERT_TRUE(patch::WriteCall(site, &Replacement));
            EXPECT_EQ(host::memory::Read<std::uint8_t>(site.address + 5), 0x90);
            // 6 * 7 = 42, the replacement's result.
            EXPECT_EQ(host::sim::RunCallSite(site, 6, 7), 42);
            EXPECT_EQ(calls, (std::vector<std::string>{"replacement"}));
        }
    }

    TEST_F(SimCallSiteTest, BytesTheGameCannotFollowAreAnErrorOfTheSimulation)
    {
        // Five NOPs leave the site with no call to follow.
        ASSERT_TRUE(patch::FillWithNop(kRelativeSite.address, 5));
        EXPECT_THROW(host::sim::RunCallSite(kRelativeSite, 1, 2), std::logic_error);
        // A site whose callee has another signature than the one it is run with.
        const host::CallSite<host::Cdecl<void()>> mismatched{kIndirectSite.address};
        // The call site's target expects two ints and returns an int, but it is run here as a
        // void() cdecl call.
        EXPECT_THROW(host::sim::RunCallSite(mismatched), std::logic_error);
        EXPECT_TRUE(calls.empty());
    }
}
