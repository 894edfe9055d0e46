#include "Host/Public/Boundary.h"

#include "Host/Sim/World/Faults.h"

#include <cstdlib>

namespace host::boundary
{
    void detail::PassProcessFault()
    {
        sim::RethrowIfProcessFault();
    }

    // The system's code has no address in the simulated process: the report
    // names the simulated instruction of the thread (0 outside game code) and
    // no registers.
    void Escape()
    {
        seh::Context where;
        where.eip = sim::CurrentInstruction();
        if (const EscapeHandler handler = detail::escapeHandler.load())
        {
            handler(where);
        }
        std::abort();
    }
}
