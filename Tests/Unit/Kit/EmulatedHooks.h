/*
 * Places generated hook code in an X86Emulator the way a real installer would. A bump allocator
 * starting at kKitBase reserves 16-byte-aligned room for relays, trampolines and register stubs.
 * Then the kit planners turn the bytes read at the target into code for those addresses. Code is
 * written only when planning succeeds, with the target's patch written last. next_ is never
 * rewound, so space taken by a refused install stays used.
 */
#pragma once

#include "Support/X86Emulator.h"

#include "Host/Kit/FunctionHookCode.h"
#include "Host/Kit/RegisterHookCode.h"
#include "Host/Kit/RelayCode.h"
#include "Host/Kit/X86BranchScan.h"

#include <optional>

// Places generated hook code in the emulator the way the Windows backend
// places it in its pages: relay and trampoline in kit memory, then the patch.
class EmulatedHooks
{
public:
    // Bytes read at a hook target, as the Windows backend reads them.
    static constexpr std::size_t kTargetWindow = kit::kHookCodeWindow;

    // Keeps the relay address and the plan so SetPassThrough can later rebuild the relay's slot
    // from the trampoline entry.
    struct FunctionHook
    {
        std::uint32_t relay = 0;
        kit::FunctionHookPlan plan;
    };

    explicit EmulatedHooks(X86Emulator& emulator) : emulator_(emulator) {}

    std::optional<FunctionHook> InstallFunctionHook(std::uint32_t target, const kit::RelaySpec& spec)
    {
        // Space is reserved before planning because the planner needs the final addresses to
        // compute relative jumps.
        const std::uint32_t relay = Allocate(kit::kRelayCapacity);
        const std::uint32_t trampoline = Allocate(kit::kTrampolineCapacity);
        std::optional<kit::FunctionHookPlan> plan =
            kit::PlanFunctionHook(target, emulator_.Read(target, kTargetWindow), relay, trampoline);
        const auto relayCode = kit::BuildRelay(relay, spec);
        // If either step fails, nothing is written, so the target keeps its original bytes; the
        // branch-scan tests check this.
        if (!plan || !relayCode)
        {
            return std::nullopt;
        }
        emulator_.Write(relay, *relayCode);
        emulator_.Write(trampoline, plan->trampoline);
        // The patch goes in only after relay and trampoline are written, so the patched target
        // never jumps into unwritten memory.
        emulator_.Write(target, plan->patch);
        return FunctionHook{relay, std::move(*plan)};
    }

    void SetPassThrough(const FunctionHook& hook, bool passThrough)
    {
        // Either slot is written over the start of the relay. Toggling therefore never touches the
        // target's patch or the trampoline.
        const kit::RelaySlot slot = passThrough ? kit::PassThroughRelaySlot(hook.relay, hook.plan.trampolineEntry)
                                                : kit::ActiveRelaySlot();
        emulator_.Write(hook.relay, slot);
    }

    bool InstallRegisterHook(std::uint32_t address, std::uint32_t callback, std::uint32_t context)
    {
        const std::uint32_t stub = Allocate(kit::kRegisterStubCapacity);
        const std::optional<kit::RegisterHookPlan> plan =
            kit::PlanRegisterHook(address, emulator_.Read(address, kTargetWindow), stub, callback, context);
        if (!plan)
        {
            // A refused plan leaves the emulator's memory unchanged.
            return false;
        }
        emulator_.Write(stub, plan->stub);
        emulator_.Write(address, plan->patch);
        return true;
    }

private:
    std::uint32_t Allocate(std::size_t size)
    {
        const std::uint32_t address = next_;
        // Rounds up to a multiple of 16: a size of 40 advances next_ by 48.
        next_ += static_cast<std::uint32_t>((size + 15) & ~std::size_t{15});
        return address;
    }

    X86Emulator& emulator_;
    std::uint32_t next_ = X86Emulator::kKitBase;
};
