/*
 * Tests register hooks, which divert one instruction to a stub. The stub hands the callback the
 * context and a pointer to the saved register block, then restores registers from that block. It
 * also keeps flags intact across the call. The code under test depends on the carry flag surviving
 * the hook. The second test feeds an instruction the planner must refuse and checks that memory
 * stays unchanged.
 */
#include "EmulatedHooks.h"

#include "Host/Public/Hooks.h"

#include <gtest/gtest.h>

#include <unicorn/unicorn.h>

#include <vector>

namespace
{
    using host::hooks::Registers;

    // The callback reads and writes the saved block as Registers, so both layouts must have the
    // same size.
    static_assert(sizeof(Registers) == sizeof(kit::PushadBlock));

    constexpr std::uint32_t kFunction = X86Emulator::kCodeBase;
    // The hook is at offset 6, past the 5-byte mov and the 1-byte stc.
    constexpr std::uint32_t kHookedInstruction = kFunction + 6;
    constexpr std::uint32_t kContext = 0xC0DE0002;

    // Returns EAX + ECX, plus 0x10000 when the carry set before the hooked
    // instruction is still set after it.
    const std::vector<std::uint8_t> kCode = {
        0xB9, 0x05, 0x00, 0x00, 0x00, // mov ecx, 5
        0xF9,                         // stc
        0x8D, 0x04, 0x08,             // lea eax, [eax+ecx]    <- hooked
        0xBA, 0x00, 0x00, 0x00, 0x00, // mov edx, 0
        0x83, 0xD2, 0x00,             // adc edx, 0
        0xC1, 0xE2, 0x10,             // shl edx, 16
        0x01, 0xD0,                   // add eax, edx
        0xC3,                         // ret
    };
    // The carry set by stc, if still set, makes adc put 1 in EDX, which the shift turns into
    // 0x10000.
    constexpr std::uint32_t kCarried = 0x10000;

    TEST(KitRegisterHookTest, CallbackSeesAndChangesRegistersAndFlagsSurvive)
    {
        X86Emulator emulator;
        EmulatedHooks hooks(emulator);
        emulator.Write(kFunction, kCode);
        emulator.SetRegister(UC_X86_REG_EAX, 100);
        // Unhooked: 100 + 5, plus the carry.
        ASSERT_EQ(emulator.Call(kFunction, {}).value & 0xFFFFFFFF, 105u + kCarried);

        std::vector<Registers> seen;
        std::vector<std::uint32_t> contexts;
        const std::uint32_t callback = emulator.AddNative(
            [&](std::span<const std::uint32_t> arguments)
            {
                contexts.push_back(arguments[0]);
                // arguments[1] points at the saved register block; writing it back changes what
                // the hooked instruction sees.
                auto registers = emulator.ReadValue<Registers>(arguments[1]);
                seen.push_back(registers);
                registers.ecx = 7;
                emulator.WriteValue(arguments[1], registers);
                return std::uint64_t{0};
            },
            2);
        ASSERT_TRUE(hooks.InstallRegisterHook(kHookedInstruction, callback, kContext));

        emulator.SetRegister(UC_X86_REG_EAX, 100);
        const X86Emulator::CallResult result = emulator.Call(kFunction, {});
        // ECX changed to 7 gives 100 + 7. The carry term shows flags survived the callback.
        EXPECT_EQ(result.value & 0xFFFFFFFF, 107u + kCarried);
        EXPECT_TRUE(result.calleeSavedKept);
        EXPECT_EQ(result.argumentBytesLeft, 0u);

        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(contexts[0], kContext);
        EXPECT_EQ(seen[0].eax, 100u);
        EXPECT_EQ(seen[0].ecx, 5u);
        // EBX still holds the canary the emulator's Call placed in it.
        EXPECT_EQ(seen[0].ebx, X86Emulator::kCalleeSavedCanary);
        // ESP as the hooked instruction sees it: below the return address.
        EXPECT_EQ(seen[0].esp, X86Emulator::kStackTop - 4);
    }

    TEST(KitRegisterHookTest, RefusesAnInstructionThatCannotBeMoved)
    {
        X86Emulator emulator;
        EmulatedHooks hooks(emulator);
        const std::vector<std::uint8_t> loop = {0xE2, 0xFE, 0x90, 0x90, 0x90, 0x90, 0xC3};
        emulator.Write(kFunction, loop);
        // Installation is refused during planning, so the callback address passed here is never
        // reached.
        EXPECT_FALSE(hooks.InstallRegisterHook(kFunction, X86Emulator::kNativeBase, kContext));
        // Memory is unchanged after the refusal.
        EXPECT_EQ(emulator.Read(kFunction, loop.size()), loop);
    }
}
