#pragma once

#include "Host/Public/Exceptions.h"

#include <atomic>
#include <cstdlib>
#include <utility>

// Where code that is not ours enters the system: a hook called by the game or
// samp.dll, a register-level hook point, a method-table replacement, a window
// procedure, an exported function, a thread's entry, a callback of the browser
// engine. The caller's frames carry no unwind information the system's C++
// runtime understands, so an exception thrown by our code must never leave
// through such an entry: it would end the process in std::terminate without a
// word to the player.
//
// Every such entry runs its body inside Enter:
//
//     LRESULT VLM_STDCALL ExportedFunction(...)
//     {
//         return host::boundary::Enter([&] { return DoTheWork(...); });
//     }
//
// FunctionHook's forwarding, RegisterHook's callback and threads started with
// host::threads::Start already do this; method tables, window procedures,
// exports and engine callbacks the system hands out must do it themselves.
//
// An exception that reaches Enter is a crash: it goes to the escape handler,
// which reports it and ends the process. Enter returns only what the body
// returns.
namespace host::boundary
{
    // Reports the exception being handled (std::current_exception()) and ends
    // the process; never returns. `where` holds the registers at the boundary
    // that caught it, `where.eip` that boundary's code.
    using EscapeHandler = void (*)(const seh::Context& where);

    namespace detail
    {
        inline std::atomic<EscapeHandler> escapeHandler{nullptr};

        // Simulated host: faults of the simulated process travel as C++
        // exceptions and pass a boundary unchanged, as structured exceptions
        // pass one on Windows. Rethrows such an exception; does nothing for
        // any other (and always nothing on Windows).
        void PassProcessFault();
    }

    inline void SetEscapeHandler(EscapeHandler handler) noexcept
    {
        detail::escapeHandler.store(handler);
    }

    // To be called while an exception is being handled: captures the
    // registers of the calling boundary and hands the exception to the escape
    // handler. Without one the process is aborted.
    [[noreturn]] void Escape();

    template <typename Body>
    decltype(auto) Enter(Body&& body)
    {
        try
        {
            return std::forward<Body>(body)();
        }
        catch (...)
        {
            detail::PassProcessFault();
            Escape();
        }
    }
}
