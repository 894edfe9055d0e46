#include "HandAssembly.h"

#include "Host/Kit/ContextThunkCode.h"
#include "Support/X86Emulator.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    constexpr std::uint32_t kCaller = X86Emulator::kCodeBase;
    constexpr std::uint32_t kThunk = X86Emulator::kKitBase + 0x40;
    constexpr std::uint32_t kContext = 0xC0DE0005;
    constexpr std::uint32_t kFormerTarget = 0x004C6620;
    constexpr std::uint32_t kArgument = 0x36B1;

    // The game's call of the thunk with one cdecl argument; the caller removes
    // it, then returns what the call returned plus the argument it finds
    // again on its stack (the thunk must leave it alone).
    std::vector<std::uint8_t> GameCaller()
    {
        HandAssembly code(kCaller);
        code.Put({0x68, 0xB1, 0x36, 0x00, 0x00}) // push kArgument
            .Put({0xE8})
            .Rel32(kThunk)                      // call thunk
            .Put({0x03, 0x04, 0x24})            // add eax, [esp]
            .Put({0x83, 0xC4, 0x04})            // add esp, 4
            .Put({0xC3});                       // ret
        return code.Bytes();
    }

    TEST(KitContextThunkTest, HandsTheArgumentContextAndTargetToAStdcallFunctionAndKeepsTheStack)
    {
        X86Emulator emulator;
        std::vector<std::uint32_t> seen;
        const std::uint32_t function = emulator.AddNative(
            [&](std::span<const std::uint32_t> arguments) {
                seen.assign(arguments.begin(), arguments.end());
                return std::uint64_t{0xAAE954};
            },
            3);
        // The system's function is stdcall: it removes its three arguments.
        emulator.Write(function, std::vector<std::uint8_t>{0xC2, 0x0C, 0x00});

        const std::vector<std::uint8_t> thunk =
            kit::BuildContextThunk(kThunk, {.function = function, .context = kContext, .target = kFormerTarget});
        EXPECT_EQ(thunk.size(), kit::kContextThunkSize);
        emulator.Write(kThunk, thunk);
        emulator.Write(kCaller, GameCaller());

        const X86Emulator::CallResult result = emulator.Call(kCaller, {});
        EXPECT_EQ(seen, (std::vector<std::uint32_t>{kArgument, kContext, kFormerTarget}));
        EXPECT_EQ(result.value & 0xFFFFFFFF, 0xAAE954u + kArgument);
        EXPECT_EQ(result.argumentBytesLeft, 0u);
        EXPECT_TRUE(result.calleeSavedKept);
    }
}
