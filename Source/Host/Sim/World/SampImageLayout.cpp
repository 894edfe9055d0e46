/*
 * Fills a method table in the simulated image's read-only data with the addresses of its class's
 * method bodies, switching the table's pages to memory::kReadWrite only for the writes.
 */
#include "Host/Sim/World/SampImageLayout.h"

#include "Host/Public/MethodSlot.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/AddressSpace.h"

namespace host::sim::samp_image
{
    GameAddress WriteMethodTable(GameAddress base, std::uint32_t table, std::uint32_t codeOffset, std::uint32_t count)
    {
        // Read-only data: whoever replaces an entry has to make it writable
        // first.
        const GameAddress address = base + table;
        const std::uint32_t size = count * code::kMethodEntrySize;
        SetPageProtection(address, size, memory::kReadWrite);
        for (std::uint32_t slot = 0; slot < count; ++slot)
        {
            // Entry `slot` holds MethodBody's address: for RakClient's slot 3, base + 0xF0000 + 3
            // * 0x10 = base + 0xF0030.
            memory::Write<GameAddress>(address + slot * code::kMethodEntrySize, MethodBody(base, codeOffset, slot));
        }
        SetPageProtection(address, size, memory::kReadOnly);
        return address;
    }
}
