/*
 * Maps the public structured-exception interface onto the simulated process's fault machinery.
 * Installing handlers and filters passes straight through to the simulation. RunTranslated and
 * RunFiltered each run a body under a scope. They catch a simulated fault raised as a C++
 * exception and call the given function with the fault's pointers.
 */
#include "Host/Public/ExceptionHandling.h"

#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/Faults.h"

#include <optional>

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

    // A fault under the checkpoint travels up as CheckpointUnwind, past the
    // system's own handlers, and is translated here.
    void RunTranslated(const std::function<void()>& body,
                       const std::function<void(const ExceptionPointers&)>& translate)
    {
        std::optional<ExceptionPointers> fault;
        try
        {
            const sim::CheckpointScope scope;
            body();
        }
        catch (const sim::CheckpointUnwind& unwind)
        {
            // Only the pointers are kept. translate runs after the catch block has ended, outside
            // the checkpoint scope.
            fault = unwind.Pointers();
        }
        if (fault)
        {
            translate(*fault);
        }
    }

    void RemoveHandlers()
    {
        sim::RemoveVectoredHandlers();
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
            // An access violation of simulated memory is converted into exception pointers before
            // the filter sees it. RunFiltered then returns false, as it does for a structured
            // exception.
            filter(sim::FromAccessViolation(violation));
        }
        return false;
    }
}
