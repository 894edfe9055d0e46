#include "Host/Public/ExceptionHandling.h"

#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/Faults.h"

namespace host::seh
{
    void AddFirstVectoredHandler(VectoredHandler handler)
    {
        sim::AddVectoredHandlerFirst(std::move(handler));
    }

    std::uintptr_t SetUnhandledFilter(UnhandledFilter filter)
    {
        return sim::InstallUnhandledFilter(std::move(filter));
    }

    void RestoreUnhandledFilter(std::uintptr_t previous)
    {
        sim::SelectUnhandledFilter(previous);
    }

    void SetThreadTranslator(std::function<void(const ExceptionPointers&)> function)
    {
        sim::SetTranslator(std::move(function));
    }

    bool RunFiltered(const std::function<void()>& body, const std::function<void(const ExceptionPointers&)>& filter)
    {
        try
        {
            const sim::GuardScope scope;
            body();
            return true;
        }
        catch (const sim::StructuredException& exception)
        {
            filter(exception.Pointers());
        }
        catch (const sim::AccessViolation& violation)
        {
            filter(sim::FromAccessViolation(violation));
        }
        return false;
    }
}
