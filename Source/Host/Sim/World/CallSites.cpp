#include "Host/Sim/World/CallSites.h"

#include <fmt/format.h>

#include <stdexcept>

namespace host::sim
{
    GameAddress FollowCallSite(GameAddress site)
    {
        const std::optional<GameAddress> target = code::ReadCallTarget(site);
        if (!target)
        {
            throw std::logic_error(fmt::format("the simulated game cannot follow the code at {:#010x}", site));
        }
        return *target;
    }
}
