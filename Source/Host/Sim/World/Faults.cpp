/*
 * Simulates structured exception handling for the game's code. Raise offers a fault to the
 * vectored handlers, which are copied under the mutex and called outside it. If none continues
 * execution, the fault becomes a CheckpointUnwind when a checkpoint is armed and no guard stands
 * over the thread, and a StructuredException otherwise. Unhandled looks up the selected filter by
 * token, records the exception, runs the filter and ends the process. The handler list and filter
 * table are shared between threads behind one mutex, while the current instruction and the guard
 * and checkpoint depths belong to each thread.
 */
#include "Host/Sim/World/Faults.h"

#include "Host/Public/Boundary.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/Process.h"
#include "Host/Sim/Scenario/Trace.h"

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <vector>

namespace host::sim
{
    namespace
    {
        std::mutex mutex;
        std::vector<seh::VectoredHandler> vectoredHandlers;
        // Entries are never removed, so a token handed back by InstallUnhandledFilter can be
        // selected again later.
        std::map<std::uintptr_t, seh::UnhandledFilter> filters;
        std::uintptr_t currentFilter = 0;
        // Starts at 1, so token 0 never names a filter and stands for "none".
        std::uintptr_t nextFilterToken = 1;
        thread_local GameAddress currentInstruction = 0;
        // Depths rather than flags, so nested scopes on one thread unwind correctly as each
        // destructor undoes its own constructor.
        thread_local int guardDepth = 0;
        thread_local int checkpointDepth = 0;

        bool IsFault(std::uint32_t code)
        {
            // Only these software codes are excluded; every other code, access violations
            // included, counts as a fault.
            return code != seh::kBreakpoint && code != seh::kSingleStep && code != seh::kGuardPageViolation &&
                   code != seh::kMsvcCppException;
        }

    }

    seh::ExceptionPointers AccessViolationPointers(std::uint32_t accessKind, GameAddress accessed,
                                                   GameAddress instruction)
    {
        seh::ExceptionPointers pointers;
        pointers.record.code = seh::kAccessViolation;
        pointers.record.address = instruction;
        // Kind first, then the accessed address; e.g. a write to 0x10 gives {1, 0x10}.
        pointers.record.parameters = {accessKind, accessed};
        pointers.context.eip = instruction;
        return pointers;
    }

    seh::ExceptionPointers FromAccessViolation(const AccessViolation& violation)
    {
        // The faulting instruction is whatever this thread last passed to SetCurrentInstruction.
        return AccessViolationPointers(violation.IsWrite() ? 1u : 0u, violation.Address(), CurrentInstruction());
    }

    StructuredException::StructuredException(seh::ExceptionPointers pointers)
        : std::runtime_error(fmt::format("structured exception {:#010x} at {:#010x}", pointers.record.code,
                                         pointers.record.address)),
          pointers_(std::move(pointers))
    {
    }

    GuardScope::GuardScope()
    {
        ++guardDepth;
    }

    GuardScope::~GuardScope()
    {
        --guardDepth;
    }

    CheckpointScope::CheckpointScope()
    {
        ++checkpointDepth;
    }

    CheckpointScope::~CheckpointScope()
    {
        --checkpointDepth;
    }

    void TranslateIfUnguarded(const seh::ExceptionPointers& pointers)
    {
        // A guard takes precedence: with guardDepth 1 and checkpointDepth 2 the fault stays a
        // StructuredException for the guard to catch.
        if (guardDepth == 0 && checkpointDepth > 0 && IsFault(pointers.record.code))
        {
            throw CheckpointUnwind(pointers);
        }
    }

    void RethrowIfProcessFault()
    {
        try
        {
            // Must be called from inside a catch handler; with no exception being handled, a bare
            // throw calls std::terminate.
            throw;
        }
        catch (const StructuredException&)
        {
            throw;
        }
        catch (const AccessViolation&)
        {
            throw;
        }
        catch (const CheckpointUnwind&)
        {
            throw;
        }
        catch (...)
        {
        }
    }

    void SetCurrentInstruction(GameAddress address)
    {
        currentInstruction = address;
    }

    GameAddress CurrentInstruction()
    {
        return currentInstruction;
    }

    seh::Disposition DispatchVectored(seh::ExceptionPointers& pointers)
    {
        // Working on a copy means a handler can add or remove handlers without deadlocking on the
        // mutex.
        std::vector<seh::VectoredHandler> handlers;
        {
            std::lock_guard lock(mutex);
            handlers = vectoredHandlers;
        }
        // The dispatcher is not the system's code: a handler's exception ends there.
        for (const seh::VectoredHandler& handler : handlers)
        {
            // The first handler that continues execution ends the search; the handlers after it
            // are not called.
            if (boundary::Enter([&] { return handler(pointers); }) == seh::Disposition::ContinueExecution)
            {
                return seh::Disposition::ContinueExecution;
            }
        }
        return seh::Disposition::ContinueSearch;
    }

    seh::Context Raise(seh::ExceptionPointers pointers)
    {
        if (DispatchVectored(pointers) == seh::Disposition::ContinueExecution)
        {
            return pointers.context;
        }
        // May throw CheckpointUnwind instead, in which case the StructuredException below is never
        // built.
        TranslateIfUnguarded(pointers);
        throw StructuredException(std::move(pointers));
    }

    void Unhandled(const seh::ExceptionPointers& pointers)
    {
        seh::UnhandledFilter filter;
        {
            std::lock_guard lock(mutex);
            // A currentFilter of 0, or a token with no entry, leaves `filter` empty and skips
            // straight to the exit.
            if (const auto found = filters.find(currentFilter); found != filters.end())
            {
                filter = found->second;
            }
        }
        // The record is written before the filter runs, so it is kept even when the filter ends
        // the process itself.
        trace::Record({{"type", "unhandled_exception"}, {"code", pointers.record.code},
                       {"address", pointers.record.address}});
        if (filter)
        {
            boundary::Enter([&] { filter(pointers); });
        }
        // Passes notify false, so the DLL is not told of the exit.
        Process::Current().Exit(pointers.record.code, false);
    }

    void AddVectoredHandlerFirst(seh::VectoredHandler handler)
    {
        std::lock_guard lock(mutex);
        // Insertion at the front makes the most recently added handler the first to be offered
        // each exception.
        vectoredHandlers.insert(vectoredHandlers.begin(), std::move(handler));
    }

    void RemoveVectoredHandlers()
    {
        std::lock_guard lock(mutex);
        vectoredHandlers.clear();
    }

    std::uintptr_t InstallUnhandledFilter(seh::UnhandledFilter filter)
    {
        std::lock_guard lock(mutex);
        const std::uintptr_t token = nextFilterToken++;
        filters[token] = std::move(filter);
        const std::uintptr_t previous = currentFilter;
        currentFilter = token;
        // The caller can restore the filter it replaced by passing this token to
        // SelectUnhandledFilter.
        return previous;
    }

    void SelectUnhandledFilter(std::uintptr_t token)
    {
        std::lock_guard lock(mutex);
        // The token is not checked; an unknown one makes Unhandled find no filter.
        currentFilter = token;
    }
}
