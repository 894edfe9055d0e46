/*
 * Tests FunctionHook against functions of the simulated game. SetUp maps game memory and defines
 * an stdcall add at a code address that counts its own runs in originalCalls. Each test then
 * builds a hook for a target, sets a handler that receives the original as its first argument,
 * installs it, and calls through the target address. The checks cover how often the original runs,
 * passing calls through with no handler or after Remove, refusing Install without a target, on
 * data pages or where nothing is defined, the object coming first for thiscall, and template
 * argument deduction from a described function.
 */
#include "Host/Public/Memory.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Shared/Public/FunctionHook.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace
{
    using Add = host::Stdcall<int(int, int)>;
    using Method = host::Thiscall<int(GameAddress, int)>;

    // A function of the simulated game, placed at a code address.
    class FunctionHookTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            host::sim::MapGameMemory();
            host::sim::DefineFunction(kTarget, [this](int a, int b) {
                ++originalCalls;
                return a + b;
            });
        }

        int CallTarget(int a, int b)
        {
            return kTarget.Call(a, b);
        }

        // DefineFunction in SetUp places the counting lambda at this fixed code address;
        // kTarget.Call runs whatever sits there, hooked or not.
        static constexpr host::GameFunction<Add> kTarget{0x401230};
        // Counts runs of the real function, kept apart from the result the handler returns.
        int originalCalls = 0;
    };

    TEST_F(FunctionHookTest, HandlerSeesTheHookedFunctionAndMayCallItAnyNumberOfTimes)
    {
        struct Case
        {
            int calls;
            int expectedResult;
        };
        // The handler sums original(2, 3) = 5 that many times, and returns -1 when there are zero
        // calls, so a skipped original is visible: 0 gives -1, 1 gives 5, 2 gives 10.
        for (const Case c : {Case{0, -1}, Case{1, 5}, Case{2, 10}})
        {
            // SetUp runs again so each case hooks freshly defined code; the previous case's hook
            // has gone out of scope by then.
            SetUp();
            originalCalls = 0;
            FunctionHook<Add> hook(kTarget);
            hook.SetHandler([&](FunctionHook<Add>::Original original, int a, int b) {
                int sum = c.calls == 0 ? -1 : 0;
                for (int i = 0; i < c.calls; ++i)
                {
                    sum += original(a, b);
                }
                return sum;
            });
            ASSERT_TRUE(hook.Install());
            EXPECT_EQ(CallTarget(2, 3), c.expectedResult);
            EXPECT_EQ(originalCalls, c.calls);
        }
    }

    TEST_F(FunctionHookTest, EmptyHandlerAndRemovePassCallsThrough)
    {
        FunctionHook<Add> hook(kTarget);
        ASSERT_TRUE(hook.Install());
        // A second Install on an already installed hook still returns true.
        EXPECT_TRUE(hook.Install());
        // With no handler set, the call goes through to the original: 4 + 5 = 9.
        EXPECT_EQ(CallTarget(4, 5), 9);

        int handled = 0;
        hook.SetHandler([&](FunctionHook<Add>::Original, int, int) { return ++handled, 0; });
        EXPECT_EQ(CallTarget(4, 5), 0);
        // After Remove, calls reach the original and skip the handler, so handled stays at 1 until
        // the hook is installed again.
        hook.Remove();
        EXPECT_FALSE(hook.IsInstalled());
        EXPECT_EQ(CallTarget(4, 5), 9);
        EXPECT_EQ(handled, 1);

        // Installing again brings the handler back.
        ASSERT_TRUE(hook.Install());
        EXPECT_EQ(CallTarget(4, 5), 0);
        EXPECT_EQ(handled, 2);
    }

    TEST_F(FunctionHookTest, InstallNeedsATargetInExecutableMemory)
    {
        // A default-constructed hook has no target to patch.
        FunctionHook<Add> noTarget;
        EXPECT_FALSE(noTarget.Install());

        // Data pages of the game: the hook is refused and the code stays as it was.
        constexpr host::GameFunction<Add> kData{0xB00000};
        host::sim::DefineFunction(kData, [](int a, int b) { return a * b; });
        FunctionHook<Add> onData(kData);
        onData.SetHandler([](FunctionHook<Add>::Original, int, int) { return 0; });
        EXPECT_FALSE(onData.Install());
        // The original still multiplies, 3 * 4 = 12, so the refused Install changed nothing at
        // kData.
        EXPECT_EQ(kData.Call(3, 4), 12);

        // No code at an executable address: the kit refuses.
        FunctionHook<Add> nothingThere(0x402000);
        EXPECT_FALSE(nothingThere.Install());
    }

    TEST_F(FunctionHookTest, ThiscallHandlersGetTheObjectFirst)
    {
        constexpr host::GameFunction<Method> kMethod{0x401300};
        host::sim::DefineFunction(kMethod, [](GameAddress self, int value) {
            return static_cast<int>(self) + value;
        });
        FunctionHook<Method> hook(kMethod);
        hook.SetHandler([](FunctionHook<Method>::Original original, GameAddress self, int value) {
            // 100 + 1 = 101 goes to the original, which adds 2 to get 103; times 10 gives 1030.
            return original(self + 1, value) * 10;
        });
        ASSERT_TRUE(hook.Install());
        EXPECT_EQ(kMethod.Call(100u, 2), 1030);
    }

    TEST_F(FunctionHookTest, ADescribedFunctionIsHookedAtItsAddress)
    {
        // Class template argument deduction from GameFunction<Add> gives FunctionHook<Add>, as the
        // static_assert checks.
        FunctionHook hook(kTarget);
        static_assert(std::is_same_v<decltype(hook), FunctionHook<Add>>);
        EXPECT_EQ(hook.Target(), kTarget.address);
        hook.SetHandler([](FunctionHook<Add>::Original original, int a, int b) { return original(a, b) * 100; });
        ASSERT_TRUE(hook.Install());
        // (2 + 3) * 100 = 500, with the original run once.
        EXPECT_EQ(CallTarget(2, 3), 500);
        EXPECT_EQ(originalCalls, 1);

        // SetTarget gives a default-constructed hook the same target as the constructor would.
        FunctionHook<Add> later;
        later.SetTarget(kTarget);
        EXPECT_EQ(later.Target(), kTarget.address);
    }
}
