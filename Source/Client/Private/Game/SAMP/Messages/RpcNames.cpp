/*
 * Looks up RPC names by binary search over the table, and checks at compile time the ordering that
 * the search needs.
 */
#include "Client/Private/Game/SAMP/Messages/RpcNames.h"

#include <algorithm>

namespace samp::messages
{
    namespace
    {
        constexpr bool StrictlyAscending()
        {
            return std::adjacent_find(kRpcNames.begin(), kRpcNames.end(), [](const RpcEntry& a, const RpcEntry& b) {
                       // Using >= rejects duplicate identifiers as well as descending pairs, so
                       // either one fails the build.
                       return a.id >= b.id;
                   }) == kRpcNames.end();
        }
        static_assert(StrictlyAscending(), "one entry per identifier, in order");
    }

    std::string RpcName(std::uint8_t id)
    {
        const auto entry = std::lower_bound(kRpcNames.begin(), kRpcNames.end(), id,
                                            [](const RpcEntry& e, std::uint8_t value) { return e.id < value; });
        // lower_bound gives the first entry not below `id`; e.g. 48 lands on 50, does not match,
        // and yields "(SampRPC)48".
        if (entry != kRpcNames.end() && entry->id == id)
        {
            return std::string(entry->name);
        }
        return "(SampRPC)" + std::to_string(id);
    }
}
