/*
 * Links game addresses to host callables. Register takes a fresh code slot, stores the callable
 * there under a signature id and returns the slot's address. Lookup later finds that entry and
 * fails the way a crash would when the address holds no code.
 */
#include "Host/Public/Code.h"

#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/Faults.h"

#include <fmt/format.h>

#include <stdexcept>

namespace host::code::detail
{
    std::shared_ptr<const std::any> Lookup(GameAddress address, const void* signatureId)
    {
        const std::optional<sim::CodeEntry> entry = sim::CodeAt(address);
        if (!entry)
        {
            // Calling an address without code is what crashes the real process.
            sim::TranslateIfUnguarded(sim::AccessViolationPointers(8u, address, address));
            throw sim::AccessViolation(address, false);
        }
        // The caller must use the same signature id the code was registered with. A mismatch is an
        // error of the host, not a fault of the process.
        if (entry->signatureId != signatureId)
        {
            throw std::logic_error(fmt::format("the code at {:#010x} was called with another signature", address));
        }
        return entry->callable;
    }

    GameAddress Register(const void* signatureId, std::any callable)
    {
        const GameAddress address = sim::AllocateCodeSlot();
        sim::PlaceCode(address, sim::CodeEntry{signatureId, std::make_shared<const std::any>(std::move(callable))});
        return address;
    }
}
