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

    // Turns every fault of the system's own code on the calling thread that no
    // guard of the system stands over into a C++ exception: `translator` is
    // called at the fault and throws. Structured exceptions the system raises for its own purposes
    // (breakpoints, single steps, guard pages, thrown C++ objects) are left
    // alone.
    void SetThreadTranslator(std::function<void(const ExceptionPointers&)> translator);

    // Runs `body`; a structured exception inside it goes to `filter` at the
    // moment it happens (the faulting frames still exist). If the filter
    // returns, the body is abandoned and the result is false.
    bool RunFiltered(const std::function<void()>& body, const std::function<void(const ExceptionPointers&)>& filter);
}
