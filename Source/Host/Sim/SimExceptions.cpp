#include "Host/Public/Exceptions.h"

#include "Host/Sim/World/Faults.h"
#include "Host/Sim/World/AddressSpace.h"

namespace host::seh
{
    // The simulated process raises its faults as C++ exceptions: an access
    // violation of its memory or a structured exception of its code. Any
    // other exception is not a fault of the simulated process and goes on.
    bool Guard(const std::function<void()>& body)
    {
        try
        {
            const sim::GuardScope scope;
            body();
            return true;
        }
        catch (const sim::AccessViolation&)
        {
            return false;
        }
        catch (const sim::StructuredException&)
        {
            return false;
        }
    }
}
