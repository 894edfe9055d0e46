/*
 * Tests that a function hook sends calls through a relay to a native callback. The callback
 * receives the context, ECX and the stack arguments, and its 64-bit result comes back with the
 * convention's stack cleanup intact. The trampoline entry must still run the original code, and
 * pass-through must route around the callback until switched off. A hook placed on a call
 * instruction must change only that call's displacement. A hook placed on a prologue must write a
 * jump followed by filler bytes.
 */
#include "EmulatedHooks.h"
#include "HandAssembly.h"

#include <gtest/gtest.h>

#include <unicorn/unicorn.h>

#include <vector>

namespace
{
    using host::Convention;

    constexpr std::uint32_t kTarget = X86Emulator::kCodeBase;
    constexpr std::uint32_t kContext = 0xC0DE0001;
    // A full 64-bit value, so the tests see that both halves of the callback's result reach the
    // caller.
    constexpr std::uint64_t kHandlerResult = 0x1122334455667788ull;

    // What the relay handed to the callback.
    struct SeenCall
    {
        std::uint32_t context = 0;
        std::uint32_t ecx = 0;
        std::vector<std::uint32_t> arguments;
        bool stackAligned = false;
    };

    // Callbacks are natives taking three arguments: the context, the caller's ECX, and the address
    // of the first stack argument. Every call they receive is recorded in calls_.
    class KitFunctionHookTest : public testing::Test
    {
    protected:
        // A raw callback that records its call and returns kHandlerResult.
        std::uint32_t AddRecordingCallback(std::size_t stackArguments)
        {
            return emulator_.AddNative(
                [this, stackArguments](std::span<const std::uint32_t> arguments)
                {
                    SeenCall call;
                    call.context = arguments[0];
                    call.ecx = arguments[1];
                    for (std::uint32_t i = 0; i < stackArguments; ++i)
                    {
                        // arguments[2] points at the first stack argument, so argument i is 4 * i
                        // bytes above it.
                        call.arguments.push_back(emulator_.ReadValue<std::uint32_t>(arguments[2] + 4 * i));
                    }
                    // At entry ESP points at the return address; the call was
                    // made with ESP 16-byte aligned.
                    call.stackAligned = (emulator_.Register(UC_X86_REG_ESP) + 4) % 16 == 0;
                    calls_.push_back(call);
                    return kHandlerResult;
                },
                3);
        }

        X86Emulator emulator_;
        EmulatedHooks hooks_{emulator_};
        std::vector<SeenCall> calls_;
    };

    // original is what the unhooked code returns for these arguments and this ECX.
    struct ConventionCase
    {
        const char* text;
        Convention convention;
        std::vector<std::uint8_t> code;
        std::vector<std::uint32_t> arguments;
        std::uint32_t ecx;
        std::uint32_t original;
    };

    // Per the case texts, 1 + 20 + 300 = 321. For thiscall, ECX 0x00B70000 plus 40 gives
    // 0x00B70028.
    const std::vector<ConventionCase> kConventions = {
        {"cdecl a+b+c",
         Convention::Cdecl,
         {0x55, 0x89, 0xE5, 0x8B, 0x45, 0x08, 0x03, 0x45, 0x0C, 0x03, 0x45, 0x10, 0x5D, 0xC3},
         {1, 20, 300},
         0,
         321},
        {"stdcall a+b+c",
         Convention::Stdcall,
         {0x55, 0x89, 0xE5, 0x8B, 0x45, 0x08, 0x03, 0x45, 0x0C, 0x03, 0x45, 0x10, 0x5D, 0xC2, 0x0C, 0x00},
         {1, 20, 300},
         0,
         321},
        {"thiscall this+a",
         Convention::Thiscall,
         {0x55, 0x89, 0xE5, 0x8B, 0x45, 0x08, 0x01, 0xC8, 0x5D, 0xC2, 0x04, 0x00},
         {40},
         0x00B70000,
         0x00B70028},
    };

    TEST_F(KitFunctionHookTest, CallsReachTheCallbackAndReturnWithTheConventionsCleanup)
    {
        for (const ConventionCase& item : kConventions)
        {
            SCOPED_TRACE(item.text);
            X86Emulator& emulator = emulator_;
            // A filler block is laid down first, so bytes left by an earlier, longer case never
            // follow this case's code.
            emulator.Write(kTarget, std::vector<std::uint8_t>(0x100, 0xCC));
            emulator.Write(kTarget, item.code);
            const std::uint32_t argumentBytes = static_cast<std::uint32_t>(item.arguments.size() * 4);
            // Cdecl leaves its 12 argument bytes for the caller; stdcall and thiscall remove their
            // own, leaving 0.
            const std::uint32_t leftByCallee = item.convention == Convention::Cdecl ? argumentBytes : 0;

            // This baseline run proves the code and its expected value before any hook is placed.
            const X86Emulator::CallResult before = emulator.Call(kTarget, item.arguments, item.ecx);
            ASSERT_EQ(static_cast<std::uint32_t>(before.value), item.original);
            ASSERT_EQ(before.argumentBytesLeft, leftByCallee);

            const std::uint32_t callback = AddRecordingCallback(item.arguments.size());
            const auto hook = hooks_.InstallFunctionHook(
                kTarget, {item.convention, argumentBytes, callback, kContext});
            ASSERT_TRUE(hook.has_value());
            // calls_ still holds the previous iteration's call, so it is cleared before counting.
            calls_.clear();

            const X86Emulator::CallResult hooked = emulator.Call(kTarget, item.arguments, item.ecx);
            EXPECT_EQ(hooked.value, kHandlerResult);
            EXPECT_EQ(hooked.argumentBytesLeft, leftByCallee);
            EXPECT_TRUE(hooked.calleeSavedKept);
            ASSERT_EQ(calls_.size(), 1u);
            EXPECT_EQ(calls_[0].context, kContext);
            EXPECT_EQ(calls_[0].arguments, item.arguments);
            EXPECT_TRUE(calls_[0].stackAligned);
            if (item.convention == Convention::Thiscall)
            {
                EXPECT_EQ(calls_[0].ecx, item.ecx);
            }

            // Calling the trampoline runs the original code without reaching the callback, so the
            // count stays at 1.
            const X86Emulator::CallResult original = emulator.Call(hook->plan.trampolineEntry, item.arguments, item.ecx);
            EXPECT_EQ(static_cast<std::uint32_t>(original.value), item.original);
            EXPECT_EQ(original.argumentBytesLeft, leftByCallee);
            EXPECT_EQ(calls_.size(), 1u);
        }
    }

    TEST_F(KitFunctionHookTest, PassThroughReachesTheOriginalUntilSwitchedBack)
    {
        // The stdcall case, with its three arguments of 4 bytes each giving 12.
        const ConventionCase& item = kConventions[1];
        emulator_.Write(kTarget, item.code);
        const auto hook = hooks_.InstallFunctionHook(kTarget, {item.convention, 12, AddRecordingCallback(3), kContext});
        ASSERT_TRUE(hook.has_value());

        hooks_.SetPassThrough(*hook, true);
        const X86Emulator::CallResult passed = emulator_.Call(kTarget, item.arguments);
        EXPECT_EQ(static_cast<std::uint32_t>(passed.value), item.original);
        EXPECT_EQ(passed.argumentBytesLeft, 0u);
        // Pass-through must skip the callback entirely.
        EXPECT_TRUE(calls_.empty());

        hooks_.SetPassThrough(*hook, false);
        EXPECT_EQ(emulator_.Call(kTarget, item.arguments).value, kHandlerResult);
        EXPECT_EQ(calls_.size(), 1u);
    }

    TEST_F(KitFunctionHookTest, CallSiteGetsOnlyANewDisplacementAndItsCalleeIsTheTrampoline)
    {
        // The call instruction follows the 4-byte push.
        constexpr std::uint32_t kCallSite = kTarget + 4;
        constexpr std::uint32_t kCallee = kTarget + 0x100;
        const std::vector<std::uint8_t> caller = HandAssembly(kTarget)
                                                     .Put({0xFF, 0x74, 0x24, 0x04}) // push dword [esp+4]
                                                     .Put({0xE8}).Rel32(kCallee)    // call callee   <- hooked
                                                     .Put({0x83, 0xC4, 0x04})       // add esp, 4
                                                     .Put({0xC3})
                                                     .Bytes();
        const std::vector<std::uint8_t> callee = {0x8B, 0x44, 0x24, 0x04, 0x83, 0xC0, 0x64, 0xC3}; // arg + 100
        emulator_.Write(kTarget, caller);
        emulator_.Write(kCallee, callee);

        const auto hook = hooks_.InstallFunctionHook(kCallSite, {Convention::Cdecl, 4, AddRecordingCallback(1), kContext});
        ASSERT_TRUE(hook.has_value());
        // For a hooked call site, the trampoline entry is the old callee itself, and no trampoline
        // bytes are needed.
        EXPECT_EQ(hook->plan.trampolineEntry, kCallee);
        EXPECT_TRUE(hook->plan.trampoline.empty());

        const std::vector<std::uint8_t> patched = emulator_.Read(kTarget, caller.size());
        for (std::size_t i = 0; i < caller.size(); ++i)
        {
            // Bytes 5 to 8 are the rel32 after the call opcode at offset 4; every other byte must
            // be unchanged.
            const bool displacement = i >= 5 && i < 9;
            if (!displacement)
            {
                EXPECT_EQ(patched[i], caller[i]) << "byte " << i;
            }
        }

        const X86Emulator::CallResult hooked = emulator_.Call(kTarget, {5});
        EXPECT_EQ(hooked.value, kHandlerResult);
        // The caller is cdecl: it removes only its own push, so the 4 bytes of the pushed argument
        // are left.
        EXPECT_EQ(hooked.argumentBytesLeft, 4u);
        ASSERT_EQ(calls_.size(), 1u);
        EXPECT_EQ(calls_[0].arguments, std::vector<std::uint32_t>{5});

        hooks_.SetPassThrough(*hook, true);
        // Pass-through reaches the real callee: 5 + 100 = 105.
        EXPECT_EQ(static_cast<std::uint32_t>(emulator_.Call(kTarget, {5}).value), 105u);
        EXPECT_EQ(calls_.size(), 1u);
    }

    TEST_F(KitFunctionHookTest, PatchIsAJumpFollowedByNopsOverTheDisplacedInstructions)
    {
        // push ebp; mov ebp, esp; sub esp, 0x100: the jump displaces 9 bytes.
        const std::vector<std::uint8_t> code = {0x55, 0x89, 0xE5, 0x81, 0xEC, 0x00, 0x01, 0x00, 0x00, 0xC9, 0xC3};
        emulator_.Write(kTarget, code);
        const auto hook = hooks_.InstallFunctionHook(kTarget, {Convention::Cdecl, 0, AddRecordingCallback(0), kContext});
        ASSERT_TRUE(hook.has_value());

        const std::vector<std::uint8_t> patched = emulator_.Read(kTarget, code.size());
        EXPECT_EQ(patched[0], 0xE9);
        // A rel32 jump's target is the address after the 5-byte jump plus its operand, which must
        // equal the relay.
        EXPECT_EQ(kTarget + 5 + emulator_.ReadValue<std::uint32_t>(kTarget + 1), hook->relay);
        // The 9 displaced bytes less the 5-byte jump leave 4 bytes, each filled with 0x90.
        EXPECT_EQ(std::vector<std::uint8_t>(patched.begin() + 5, patched.begin() + 9), std::vector<std::uint8_t>(4, 0x90));
        // Code after the displaced span is left as it was.
        EXPECT_EQ(std::vector<std::uint8_t>(patched.begin() + 9, patched.end()), std::vector<std::uint8_t>({0xC9, 0xC3}));
    }
}
