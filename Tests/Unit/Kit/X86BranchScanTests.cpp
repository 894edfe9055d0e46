/*
 * Tests kit::FindBranchIntoDisplaced on hand-assembled functions. For each case it checks which
 * branch, if any, lands inside the bytes a hook's jump displaces. A branch to offset 0 is allowed,
 * as is one that stays inside the span and moves with it. The scan stops at the first ret or ret
 * imm16 after the span. A second fixture installs real hooks on small loops. A loop back into the
 * span must make both function and register hooks refuse. Loops starting at or after the span must
 * work, and a register hook at offset 0 must fire on every round.
 */
#include "EmulatedHooks.h"
#include "HandAssembly.h"
#include "TestNames.h"

#include "Host/Kit/X86BranchScan.h"

#include <gtest/gtest.h>

#include <unicorn/unicorn.h>

#include <optional>
#include <vector>

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    constexpr std::uint32_t kFunction = X86Emulator::kCodeBase;

    // push ebp; mov ebp, esp; sub esp, 8: a hook displaces these 6 bytes.
    constexpr std::uint32_t kPrologueLength = 6;

    // Returns the builder so each case can append its own bytes after the prologue.
    HandAssembly Prologue()
    {
        HandAssembly code(kFunction);
        code.Put({0x55}).Put({0x89, 0xE5}).Put({0x83, 0xEC, 0x08});
        return code;
    }

    // displacedLength is the span a hook's jump would cover; branchAt is the offset of the
    // expected branch instruction, or none.
    struct ScanCase
    {
        const char* text;
        Bytes code; // at kFunction
        std::uint32_t displacedLength;
        // Offset of the branch that must be found.
        std::optional<std::uint32_t> branchAt;
    };

    // Lets GoogleTest print a failing case by its text rather than as raw bytes.
    void PrintTo(const ScanCase& item, std::ostream* out)
    {
        *out << item.text;
    }

    // A worked case: in the first, jnz sits at offset 6 with rel8 0xF9, which is -7, so it lands
    // at 8 - 7 = 1, the second instruction. A jump to offset 0 lands on the hook's own jump and is
    // allowed. A branch within a 5-byte span lands inside the moved copy and is allowed too.
    const std::vector<ScanCase> kScanCases = {
        {"jnz short back to the second instruction",
         Prologue().Put({0x75, 0xF9}).Put({0xC9, 0xC3}).Bytes(), kPrologueLength, 6},
        {"jmp near back to the third instruction",
         Prologue().Put({0xE9}).Rel32(kFunction + 3).Put({0xC3}).Bytes(), kPrologueLength, 6},
        {"jle near into the middle of an instruction",
         Prologue().Put({0x0F, 0x8E}).Rel32(kFunction + 4).Put({0xC3}).Bytes(), kPrologueLength, 6},
        {"call into the span", Prologue().Put({0xE8}).Rel32(kFunction + 1).Put({0xC3}).Bytes(), kPrologueLength, 6},
        {"loop back into the span", Prologue().Put({0xE2, 0xFB}).Put({0xC3}).Bytes(), kPrologueLength, 6},
        {"jecxz back into the span", Prologue().Put({0xE3, 0xFB}).Put({0xC3}).Bytes(), kPrologueLength, 6},
        {"branch further down the function",
         Prologue()
             .Put({0x85, 0xC9})                   // test ecx, ecx
             .Put({0x74, 0x04})                   // jz +4          forward: fine
             .Put({0x8B, 0x45, 0x08})             // mov eax, [ebp+8]
             .Put({0x49})                         // dec ecx
             .Put({0x0F, 0x85}).Rel32(kFunction + 3) // jnz into the span
             .Put({0xC9, 0xC3})
             .Bytes(),
         kPrologueLength, 14},
        {"jmp back to the very start lands on the hook's jump",
         Prologue().Put({0xEB, 0xF8}).Put({0xC3}).Bytes(), kPrologueLength, std::nullopt},
        {"loop whose head follows the span",
         Prologue().Put({0x49}).Put({0x75, 0xFD}).Put({0xC9, 0xC3}).Bytes(), kPrologueLength, std::nullopt},
        {"branch inside the span is moved with it",
         HandAssembly(kFunction).Put({0x74, 0x01, 0x40, 0x40, 0x40}).Put({0xC3}).Bytes(), 5, std::nullopt},
        {"scan ends at the first ret",
         Prologue().Put({0xC3}).Put({0x75, 0xF8}).Bytes(), kPrologueLength, std::nullopt},
        {"scan ends at ret imm16",
         Prologue().Put({0xC2, 0x04, 0x00}).Put({0x75, 0xF6}).Bytes(), kPrologueLength, std::nullopt},
        {"ret inside the span does not end the scan",
         HandAssembly(kFunction)
             .Put({0x85, 0xC9}) // test ecx, ecx
             .Put({0x74, 0x01}) // jz +1
             .Put({0xC3})       // ret
             .Put({0x49})       // dec ecx
             .Put({0x75, 0xFA}) // jnz back to the jz
             .Put({0xC3})
             .Bytes(),
         5, 6},
        {"code that ends without a ret", Prologue().Put({0x90, 0x90}).Bytes(), kPrologueLength, std::nullopt},
    };

    // A parameterised fixture with one instance per ScanCase.
    class X86BranchScanTest : public testing::TestWithParam<ScanCase>
    {
    };

    TEST_P(X86BranchScanTest, FindsTheFirstBranchBackIntoTheDisplacedSpan)
    {
        const ScanCase& item = GetParam();
        // The scan is given the function's address, its bytes and the displaced length, and
        // returns the branch's absolute address.
        const std::optional<std::uint32_t> found = kit::FindBranchIntoDisplaced(kFunction, item.code, item.displacedLength);
        if (item.branchAt)
        {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(*found, kFunction + *item.branchAt);
        }
        else
        {
            // GoogleTest builds this message only when the expectation fails, which is when found
            // holds a value.
            EXPECT_FALSE(found.has_value()) << "branch at " << std::hex << *found;
        }
    }

    // Names are the case index plus the letters and digits of its text, as TestName builds them.
    INSTANTIATE_TEST_SUITE_P(Functions, X86BranchScanTest, testing::ValuesIn(kScanCases),
                             [](const auto& info) { return TestName(info.index, info.param.text); });

    // Counts from EAX to at least 10 in steps of 2, with the loop head at the
    // function's start: the back edge lands where the hook's jump goes.
    const Bytes kLoopToStart = HandAssembly(kFunction)
                                   .Put({0x83, 0xC0, 0x01}) // add eax, 1   <- loop head, displaced
                                   .Put({0x83, 0xC0, 0x01}) // add eax, 1      displaced
                                   .Put({0x83, 0xF8, 0x0A}) // cmp eax, 10
                                   .Put({0x7C, 0xF5})       // jl start
                                   .Put({0xC3})
                                   .Bytes();

    // Counts EAX up to 10 with the loop head at the second instruction, inside
    // the 6 bytes a hook's jump displaces.
    const Bytes kLoopIntoSpan = HandAssembly(kFunction)
                                    .Put({0x31, 0xC0})       // xor eax, eax
                                    .Put({0x40})             // inc eax      <- loop head
                                    .Put({0x83, 0xF8, 0x0A}) // cmp eax, 10
                                    .Put({0x7C, 0xFA})       // jl inc
                                    .Put({0xC3})
                                    .Bytes();

    // Sums n, n-1, ..., 1 for the stack argument n > 0; the loop head follows
    // the displaced instructions.
    const Bytes kLoopAfterSpan = HandAssembly(kFunction)
                                     .Put({0x31, 0xC0})             // xor eax, eax
                                     .Put({0x8B, 0x4C, 0x24, 0x04}) // mov ecx, [esp+4]
                                     .Put({0x01, 0xC8})             // add eax, ecx   <- loop head
                                     .Put({0x49})                   // dec ecx
                                     .Put({0x75, 0xFB})             // jnz add
                                     .Put({0xC3})
                                     .Bytes();

    // The functions take their input in EAX, and some also take a stack argument. Each call also
    // checks that callee-saved registers are kept.
    class KitBranchBackTest : public testing::Test
    {
    protected:
        std::uint32_t CallWithEax(std::uint32_t eax, std::initializer_list<std::uint32_t> arguments = {})
        {
            emulator_.SetRegister(UC_X86_REG_EAX, eax);
            const X86Emulator::CallResult result = emulator_.Call(kFunction, arguments);
            EXPECT_TRUE(result.calleeSavedKept);
            return static_cast<std::uint32_t>(result.value);
        }

        // A function-hook callback that counts its calls and returns 7.
        std::uint32_t CountingCallback(std::size_t argumentCount)
        {
            // Registered with the given argument count; it ignores its arguments and always
            // returns 7.
            return emulator_.AddNative(
                [this](std::span<const std::uint32_t>)
                {
                    ++callbacks_;
                    return std::uint64_t{7};
                },
                argumentCount);
        }

        X86Emulator emulator_;
        EmulatedHooks hooks_{emulator_};
        int callbacks_ = 0;
    };

    TEST_F(KitBranchBackTest, FunctionHookIsRefusedWhenALoopReturnsIntoTheDisplacedInstructions)
    {
        emulator_.Write(kFunction, kLoopIntoSpan);
        ASSERT_EQ(CallWithEax(0), 10u);

        // The loop back to offset 2 lands inside the 6 displaced bytes, so installation must be
        // refused.
        const auto hook = hooks_.InstallFunctionHook(kFunction, {host::Convention::Cdecl, 0, CountingCallback(3), 0});
        EXPECT_FALSE(hook.has_value());
        // A refused hook leaves the code byte for byte intact, and it still counts to 10.
        EXPECT_EQ(emulator_.Read(kFunction, kLoopIntoSpan.size()), kLoopIntoSpan);
        EXPECT_EQ(CallWithEax(0), 10u);
        EXPECT_EQ(callbacks_, 0);
    }

    TEST_F(KitBranchBackTest, FunctionHookWithALoopAfterTheDisplacedInstructionsWorks)
    {
        emulator_.Write(kFunction, kLoopAfterSpan);
        // Unhooked, the function sums 4 + 3 + 2 + 1 = 10.
        ASSERT_EQ(CallWithEax(0, {4}), 10u);

        const auto hook = hooks_.InstallFunctionHook(kFunction, {host::Convention::Cdecl, 4, CountingCallback(3), 0});
        ASSERT_TRUE(hook.has_value());
        // Hooked calls return the callback's 7.
        EXPECT_EQ(CallWithEax(0, {4}), 7u);
        EXPECT_EQ(callbacks_, 1);

        // The trampoline runs the original: 5 + 4 + 3 + 2 + 1 = 15.
        const X86Emulator::CallResult original = emulator_.Call(hook->plan.trampolineEntry, {5});
        EXPECT_EQ(static_cast<std::uint32_t>(original.value), 15u);
        hooks_.SetPassThrough(*hook, true);
        // Pass-through reaches the original: 6 down to 1 sums to 21, and the callback count stays
        // at 1.
        EXPECT_EQ(CallWithEax(0, {6}), 21u);
        EXPECT_EQ(callbacks_, 1);
    }

    TEST_F(KitBranchBackTest, FunctionHookWithALoopBackToTheStartPassesThroughEveryRound)
    {
        emulator_.Write(kFunction, kLoopToStart);
        // From 1 the loop counts 3, 5, 7, 9, 11 and stops once EAX is at least 10.
        ASSERT_EQ(CallWithEax(1), 11u);

        const auto hook = hooks_.InstallFunctionHook(kFunction, {host::Convention::Cdecl, 0, CountingCallback(3), 0});
        ASSERT_TRUE(hook.has_value());
        hooks_.SetPassThrough(*hook, true);
        // Each round jumps back onto the hook's jump and passes through again, so the results
        // match the unhooked code.
        EXPECT_EQ(CallWithEax(1), 11u);
        EXPECT_EQ(CallWithEax(0), 10u);
        EXPECT_EQ(callbacks_, 0);
    }

    TEST_F(KitBranchBackTest, RegisterHookIsRefusedWhenALoopReturnsIntoTheDisplacedInstructions)
    {
        emulator_.Write(kFunction, kLoopIntoSpan);
        // The same loop into the span also defeats a register hook, and the code stays intact.
        EXPECT_FALSE(hooks_.InstallRegisterHook(kFunction, CountingCallback(2), 0));
        EXPECT_EQ(emulator_.Read(kFunction, kLoopIntoSpan.size()), kLoopIntoSpan);
        EXPECT_EQ(CallWithEax(0), 10u);
    }

    TEST_F(KitBranchBackTest, RegisterHookAtALoopHeadRunsOnEveryRound)
    {
        emulator_.Write(kFunction, kLoopToStart);
        ASSERT_TRUE(hooks_.InstallRegisterHook(kFunction, CountingCallback(2), 0));
        EXPECT_EQ(CallWithEax(0), 10u);
        // From 0 the loop runs 5 rounds of +2 up to 10, entering the hooked start each time: 5
        // callbacks.
        EXPECT_EQ(callbacks_, 5);
    }
}
