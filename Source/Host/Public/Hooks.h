#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/Signature.h"

#include <any>
#include <cstdint>
#include <optional>

// The hooking kit behind FunctionHook and the register-level hook. Callers use
// those wrappers; this is the platform half.
namespace host::hooks
{
    // Native entry of a typed hook: the relay calls it with the hook's context,
    // the ECX of the call and a pointer to the first stack argument, and returns
    // EDX:EAX to the caller.
    using RawCallback = std::uint64_t (*)(void* context, std::uint32_t ecx, const std::uint32_t* stackArguments);

    struct FunctionHookSpec
    {
        GameAddress target = 0;
        Convention convention = Convention::Cdecl;
        // Bytes of arguments on the stack (the object of a thiscall is in ECX).
        std::uint32_t stackArgumentBytes = 0;

        // Native code (Windows): the relay calls this with `context`.
        RawCallback rawCallback = nullptr;
        void* context = nullptr;

        // Simulated host: the typed relay, a std::function of the signature.
        const void* signatureId = nullptr;
        std::any typedRelay;
    };

    struct InstalledHook
    {
        std::uint32_t id = 0;
        // Where the hooked code can still be called, with the same signature.
        GameAddress trampoline = 0;
    };

    // Builds the trampoline and the relay and patches the target: a 5-byte jump
    // to the relay over whole instructions, or, when the target is a relative
    // call (E8), only that call's displacement. Nothing on failure; nothing is
    // reported.
    std::optional<InstalledHook> InstallFunctionHook(const FunctionHookSpec& spec);

    // Turns the relay into a pass-through to the trampoline, or back.
    void SetPassThrough(const InstalledHook& hook, bool passThrough);

    // The eight general registers saved at a register-level hook point.
    struct Registers
    {
        std::uint32_t edi, esi, ebp, esp, ebx, edx, ecx, eax;
    };

    using RegisterCallback = void (*)(void* context, Registers* registers);

    // Hooks the instruction at `address`: the callback sees and may change the
    // registers, then the displaced instructions run and execution continues
    // after them. Every other thread of the process is suspended while the
    // jump is written.
    std::optional<InstalledHook> InstallRegisterHook(GameAddress address, RegisterCallback callback, void* context);
}
