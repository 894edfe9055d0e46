/*
 * Maps game addresses to registered callables and their signature identity, in one mutex-guarded
 * map. Register takes an address from AllocateCodeSlot and stores the callable there. Lookup,
 * reached when game code calls an address, checks that code exists there and that the caller's
 * signature matches, then hands back the callable.
 */
#include "Host/Sim/CodeRegistry.h"

#include "Host/Sim/SimExceptions.h"
#include "Host/Sim/SimMemory.h"

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <stdexcept>

namespace host::sim
{
    namespace
    {
        struct Registry
        {
            std::mutex mutex;
            std::map<GameAddress, CodeEntry> entries;
        };

        Registry& Code()
        {
            static Registry registry;
            return registry;
        }
    }

    void PlaceCode(GameAddress address, CodeEntry entry)
    {
        Registry& registry = Code();
        std::lock_guard lock(registry.mutex);
        // An entry already at the same address is replaced.
        registry.entries[address] = std::move(entry);
    }

    std::optional<CodeEntry> CodeAt(GameAddress address)
    {
        Registry& registry = Code();
        std::lock_guard lock(registry.mutex);
        const auto found = registry.entries.find(address);
        if (found == registry.entries.end())
        {
            return std::nullopt;
        }
        // The entry is returned as a copy, and the shared_ptr inside keeps the callable alive for
        // the caller even if the address later gets new code.
        return found->second;
    }
}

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
        if (entry->signatureId != signatureId)
        {
            // The address prints as 0x and eight hex digits, e.g. 0x00401000.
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
