/*
 * Keeps one process-wide map from game addresses to registered callables, guarded by a single
 * mutex. PlaceCode replaces any entry at an address. CodeAt hands out a copy of the entry, whose
 * callable is shared.
 */
#include "Host/Sim/World/CodeRegistry.h"

#include "Host/Sim/World/Faults.h"
#include "Host/Sim/World/AddressSpace.h"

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
            // A function-local static is built on first use, so code can be placed before any
            // other set-up has run.
            static Registry registry;
            return registry;
        }
    }

    void PlaceCode(GameAddress address, CodeEntry entry)
    {
        Registry& registry = Code();
        std::lock_guard lock(registry.mutex);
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
        // The entry is copied out under the lock; its shared_ptr keeps the callable alive even if
        // the address is given new code afterwards.
        return found->second;
    }
}
