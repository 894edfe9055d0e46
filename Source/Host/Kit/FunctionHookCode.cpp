/*
 * Plans a hook without writing anything. At a relative call site, only the displacement is pointed
 * at the relay, and the old callee serves as the trampoline. At a function entry, the first whole
 * instructions are relocated into a trampoline that jumps back after them, and the entry gets a
 * jump to the relay over those bytes.
 */
#include "Host/Kit/FunctionHookCode.h"

#include "Host/Kit/CodeEmitter.h"
#include "Host/Kit/X86BranchScan.h"
#include "Host/Kit/X86Decoder.h"
#include "Host/Kit/X86Relocator.h"

namespace
{
    constexpr std::uint8_t kCallRel32 = 0xE8;
    constexpr std::uint32_t kJumpLength = 5;

    std::optional<kit::FunctionHookPlan> PlanCallSite(std::uint32_t site, std::span<const std::uint8_t> siteBytes,
                                                      std::uint32_t relay)
    {
        const std::optional<kit::Instruction> call = kit::DecodeInstruction(siteBytes);
        // Only a five-byte instruction that decodes as a near call qualifies; anything else
        // refuses the hook rather than falling back to relocation.
        if (!call || call->branch != kit::BranchKind::CallNear || call->length != kJumpLength)
        {
            return std::nullopt;
        }
        kit::CodeEmitter emitter(site);
        emitter.CallTo(relay);
        // The old call's target becomes the trampoline entry, so calling it runs what the site
        // used to call.
        return kit::FunctionHookPlan{emitter.Take(), {}, call->BranchTarget(site)};
    }
}

std::optional<kit::FunctionHookPlan> kit::PlanFunctionHook(std::uint32_t target,
                                                           std::span<const std::uint8_t> targetBytes,
                                                           std::uint32_t relay, std::uint32_t trampolineAddress)
{
    if (!targetBytes.empty() && targetBytes[0] == kCallRel32)
    {
        return PlanCallSite(target, targetBytes, relay);
    }

    // Whole instructions covering at least the five bytes of the jump are moved; sourceLength is
    // how many source bytes they took.
    std::optional<RelocatedCode> moved = RelocateInstructions(targetBytes, target, trampolineAddress, kJumpLength);
    if (!moved || FindBranchIntoDisplaced(target, targetBytes, moved->sourceLength))
    {
        return std::nullopt;
    }
    CodeEmitter trampoline(trampolineAddress);
    trampoline.Bytes(moved->code);
    trampoline.JmpTo(target + moved->sourceLength);
    // Widened short branches can make the moved code longer than its source; beyond
    // kTrampolineCapacity it would overflow the reserved room.
    if (trampoline.Code().size() > kTrampolineCapacity)
    {
        return std::nullopt;
    }
    return FunctionHookPlan{JumpPatch(target, relay, moved->sourceLength), trampoline.Take(), trampolineAddress};
}
