/*
 * Checks that the trampoline of a hook plan behaves like the function start it displaces. Each
 * case assembles a small function and an optional helper into emulator memory. It runs the
 * original over its inputs to confirm the expected results. It then plans a hook from the bytes at
 * the function, writes the trampoline and the patch, and runs the same inputs through the
 * trampoline. The cases centre on relative branches and calls in the moved instructions, whose
 * targets must still resolve from the new address. A second test lists prologues the planner must
 * refuse.
 */
#include "EmulatedHooks.h"
#include "HandAssembly.h"
#include "TestNames.h"

#include "Host/Kit/FunctionHookCode.h"

#include <gtest/gtest.h>

#include <unicorn/unicorn.h>

#include <functional>
#include <vector>

namespace
{
    constexpr std::uint32_t kFunction = X86Emulator::kCodeBase;
    constexpr std::uint32_t kHelper = X86Emulator::kCodeBase + 0x800;
    // The trampoline lives in the kit area, away from the code it was copied from, so a relative
    // branch copied unchanged would land somewhere else.
    constexpr std::uint32_t kTrampoline = X86Emulator::kKitBase + 0x100;
    // The relay is never reached here: its memory holds INT3, so a trampoline
    // that jumps back into the patched start faults.
    constexpr std::uint32_t kRelay = X86Emulator::kKitBase;

    // Register and stack inputs for one run, and the EAX the function must return. eax also seeds
    // the result for functions that only adjust it.
    struct Input
    {
        std::uint32_t eax;
        std::uint32_t ecx;
        std::uint32_t argument;
        std::uint32_t expected;
    };

    // The builders are functions, so each case assembles its bytes only when run, at its fixed
    // address.
    struct MovedCase
    {
        const char* text;
        std::function<std::vector<std::uint8_t>()> function; // placed at kFunction
        std::function<std::vector<std::uint8_t>()> helper;   // placed at kHelper
        std::vector<Input> inputs;
    };

    // Returns no bytes, for cases whose function calls nothing.
    std::vector<std::uint8_t> Nothing()
    {
        return {};
    }

    void PrintTo(const MovedCase& item, std::ostream* out)
    {
        *out << item.text;
    }

    const std::vector<MovedCase> kMovedCases = {
        {
            "relative call in the prologue",
            [] {
                // The helper finds the argument at esp+12, above its own return address, the saved
                // ebp and the caller's return address. Argument 20 becomes 40, and the add in the
                // function makes 41.
                return HandAssembly(kFunction)
                    .Put({0x55})             // push ebp
                    .Put({0xE8}).Rel32(kHelper) // call helper
                    .Put({0x5D})             // pop ebp
                    .Put({0x83, 0xC0, 0x01}) // add eax, 1
                    .Put({0xC3})
                    .Bytes();
            },
            [] {
                return HandAssembly(kHelper)
                    .Put({0x8B, 0x44, 0x24, 0x0C}) // mov eax, [esp+12]   the argument
                    .Put({0x01, 0xC0})             // add eax, eax
                    .Put({0xC3})
                    .Bytes();
            },
            {{0, 0, 20, 41}, {0, 0, 7, 15}},
        },
        {
            "short jz leaving the displaced span",
            [] {
                // jz sits at offset 2 and is two bytes long, so +6 lands at offset 10, the mov
                // eax, 2. ecx 0 takes it and returns 2; ecx 5 falls through to 1.
                return HandAssembly(kFunction)
                    .Put({0x85, 0xC9})                   // test ecx, ecx
                    .Put({0x74, 0x06})                   // jz +6
                    .Put({0xB8, 0x01, 0x00, 0x00, 0x00}) // mov eax, 1
                    .Put({0xC3})
                    .Put({0xB8, 0x02, 0x00, 0x00, 0x00}) // mov eax, 2
                    .Put({0xC3})
                    .Bytes();
            },
            Nothing,
            {{0, 0, 0, 2}, {0, 5, 0, 1}},
        },
        {
            "short jmp to an instruction inside the displaced span",
            [] {
                // jmp +1 ends at offset 2 and lands at offset 3, skipping one inc, so 10 becomes
                // 12.
                return HandAssembly(kFunction)
                    .Put({0xEB, 0x01}) // jmp +1
                    .Put({0x40})       // inc eax   (skipped)
                    .Put({0x40})       // inc eax
                    .Put({0x40})       // inc eax
                    .Put({0xC3})
                    .Bytes();
            },
            Nothing,
            {{10, 0, 0, 12}},
        },
        {
            "short jz to an instruction inside the displaced span",
            [] {
                // sahf copies AH into the flags, with ZF taken from AH bit 6, which is EAX bit 14.
                // 0x4000 sets ZF, skips one inc and gives 0x4001. 0x0100 leaves ZF clear, runs
                // both incs and gives 0x0102.
                return HandAssembly(kFunction)
                    .Put({0x9E})       // sahf      ZF from bit 14 of EAX
                    .Put({0x74, 0x01}) // jz +1
                    .Put({0x40})       // inc eax
                    .Put({0x40})       // inc eax
                    .Put({0xC3})
                    .Bytes();
            },
            Nothing,
            {{0x4000, 0, 0, 0x4001}, {0x0100, 0, 0, 0x0102}},
        },
        {
            "near jnz in the prologue",
            [] {
                // ecx 0 falls through to 3. ecx 1 jumps to the helper, which returns 7 straight to
                // the caller.
                return HandAssembly(kFunction)
                    .Put({0x85, 0xC9})                   // test ecx, ecx
                    .Put({0x0F, 0x85}).Rel32(kHelper)    // jnz helper
                    .Put({0xB8, 0x03, 0x00, 0x00, 0x00}) // mov eax, 3
                    .Put({0xC3})
                    .Bytes();
            },
            [] { return HandAssembly(kHelper).Put({0xB8, 0x07, 0x00, 0x00, 0x00, 0xC3}).Bytes(); },
            {{0, 0, 0, 3}, {0, 1, 0, 7}},
        },
        {
            "jump thunk",
            [] { return HandAssembly(kFunction).Put({0xE9}).Rel32(kHelper).Bytes(); },
            [] { return HandAssembly(kHelper).Put({0x8D, 0x41, 0x10, 0xC3}).Bytes(); }, // lea eax, [ecx+16]
            {{0, 5, 0, 21}},
        },
    };

    class X86RelocatorTest : public testing::TestWithParam<MovedCase>
    {
    protected:
        // Clears EDX and calls with one stack argument and ECX. Every run must keep the
        // callee-saved registers and leave the 4 argument bytes the caller pushed.
        std::uint32_t Run(std::uint32_t address, const Input& input)
        {
            emulator_.SetRegister(UC_X86_REG_EAX, input.eax);
            emulator_.SetRegister(UC_X86_REG_EDX, 0);
            const X86Emulator::CallResult result = emulator_.Call(address, {input.argument}, input.ecx);
            EXPECT_TRUE(result.calleeSavedKept);
            EXPECT_EQ(result.argumentBytesLeft, 4u);
            return static_cast<std::uint32_t>(result.value);
        }

        X86Emulator emulator_;
    };

    TEST_P(X86RelocatorTest, TrampolineRunsTheDisplacedInstructionsLikeTheOriginal)
    {
        const MovedCase& item = GetParam();
        emulator_.Write(kFunction, item.function());
        emulator_.Write(kHelper, item.helper());
        for (const Input& input : item.inputs)
        {
            // The original is checked first, so a trampoline failure cannot come from a wrong
            // expected value in the case itself.
            ASSERT_EQ(Run(kFunction, input), input.expected) << "original";
        }

        // The plan is built from the function's bytes as written. The trampoline must run the
        // displaced instructions and then continue into the patched function after them; any path
        // back into the patched start reaches the relay's INT3.
        const auto plan =
            kit::PlanFunctionHook(kFunction, emulator_.Read(kFunction, EmulatedHooks::kTargetWindow), kRelay, kTrampoline);
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->trampolineEntry, kTrampoline);
        emulator_.Write(kTrampoline, plan->trampoline);
        emulator_.Write(kFunction, plan->patch);

        for (const Input& input : item.inputs)
        {
            EXPECT_EQ(Run(kTrampoline, input), input.expected) << "trampoline";
        }
    }

    INSTANTIATE_TEST_SUITE_P(Prologues, X86RelocatorTest, testing::ValuesIn(kMovedCases),
                             [](const auto& info) { return TestName(info.index, info.param.text); });

    TEST(X86RelocatorRefusalTest, RefusesProloguesThatCannotBeMoved)
    {
        // The middle-jump case has EB 02 end at offset 2 and land at offset 4, inside the
        // five-byte mov at offsets 2 to 6. In the cut-short case, 81 EC needs a four-byte
        // immediate but only one byte follows.
        const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
            {"jecxz", {0x85, 0xC9, 0xE3, 0x02, 0x90, 0x90, 0xC3}},
            {"loop", {0x90, 0xE2, 0xFD, 0x90, 0x90, 0xC3}},
            {"16-bit jmp", {0x66, 0xE9, 0x10, 0x00, 0x90, 0xC3}},
            {"jump into the middle of a displaced instruction",
             {0xEB, 0x02, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xC3}},
            {"unknown opcode", {0x90, 0x0F, 0x0A, 0x90, 0x90, 0x90}},
            {"cut short", {0x55, 0x81, 0xEC, 0x00}},
        };
        for (const auto& [text, bytes] : cases)
        {
            EXPECT_FALSE(kit::PlanFunctionHook(kFunction, bytes, kRelay, kTrampoline).has_value()) << text;
        }
    }
}
