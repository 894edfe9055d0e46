#pragma once

#include "Host/Public/Exceptions.h"

#include <functional>

// Process-wide handling of structured exceptions.
namespace host::seh
{
    enum class Disposition
    {
        ContinueExecution,
        ContinueSearch,
    };

    // Sees an exception before anything else; may change the context (the
    // registers and EFLAGS) that execution continues with.
    using VectoredHandler = std::function<Disposition(ExceptionPointers& pointers)>;

    // AddVectoredExceptionHandler with first = 1.
    void AddFirstVectoredHandler(VectoredHandler handler);

    // Sees an exception that nothing handled; never returns to the fault.
    using UnhandledFilter = std::function<void(const ExceptionPointers& pointers)>;

    // SetUnhandledExceptionFilter: installs `filter`, returns a token for the
    // filter it replaced so that it can be put back.
    std::uintptr_t SetUnhandledFilter(UnhandledFilter filter);
    void RestoreUnhandledFilter(std::uintptr_t previous);

    // Runs `body` on the calling thread with its processor faults (access
    // violations, division by zero, ...; not breakpoints, single steps, guard
    // pages or thrown C++ objects) turned into C++ exceptions: a fault in any
    // module that nothing inside the body handles (no guard, no handler of
    // the faulting code) abandons the body where it happened, without
    // unwinding the frames in between (their destructors do not run and locks
    // they hold stay taken), and `translate` is called here, after the body,
    // with the fault; what `translate` throws leaves RunTranslated. Nothing
    // stays installed once RunTranslated returns. For the start-up, whose
    // failure ends the process anyway.
    void RunTranslated(const std::function<void()>& body,
                       const std::function<void(const ExceptionPointers&)>& translate);

    // RemoveVectoredExceptionHandler for every vectored handler the system
    // added to the process (AddFirstVectoredHandler's and Guard's). Called
    // when the module is detached; the handlers' own data is never destroyed,
    // so one that is running meanwhile finishes safely. On Windows Guard has
    // nothing to catch faults with from then on: it runs nothing and reports
    // a fault.
    void RemoveHandlers();

    // Runs `body`; a structured exception inside it goes to `filter` at the
    // moment it happens (the faulting frames still exist). If the filter
    // returns, the body is abandoned and the result is false.
    bool RunFiltered(const std::function<void()>& body, const std::function<void(const ExceptionPointers&)>& filter);
}
