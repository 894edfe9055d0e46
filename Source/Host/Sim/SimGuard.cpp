#include "Host/Public/Exceptions.h"

#include "Host/Sim/SimMemory.h"

namespace host::seh
{
    // The simulated process raises its access violations as C++ exceptions;
    // any other exception is not a fault of the simulated code and goes on.
    bool Guard(const std::function<void()>& body)
    {
        try
        {
            body();
            return true;
        }
        catch (const sim::AccessViolation&)
        {
            return false;
        }
    }
}
