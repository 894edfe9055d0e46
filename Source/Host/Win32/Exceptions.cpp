#include "Host/Public/Exceptions.h"
#include "Host/Win32/GuardHandler.h"
#include "Host/Win32/ProcessorFaults.h"

#include <windows.h>

#include <setjmp.h>

#include <atomic>
#include <cstdint>

// Structured-exception guard without compiler support for __try/__except.
//
// Guard() records a resume point (setjmp) in a guard frame of the calling
// thread. A vectored exception handler, first in the chain and installed on
// the first use, looks at every exception of the process: when it is a
// processor fault and the faulting thread is inside a guard, it lets the
// thread continue in ResumeAtGuard on its own stack, which jumps back to the
// resume point of the innermost guard. The runtime's longjmp also unwinds the
// SEH frames registered by the code between the guard and the fault, so the
// game's own cleanup runs as it would under __except.
//
// Limits:
// - Only processor faults are taken (access violations, illegal instructions,
//   division by zero, ...). Software exceptions (C++ throws of the game's
//   runtime, RaiseException, debugger notifications, guard-page and
//   single-step events) pass on: the guarded code or another handler may
//   want them.
// - A vectored handler runs before the frame-based handlers, so a fault that
//   the guarded code would have handled itself with __try ends the guard.
// - Leaving the body by longjmp skips the destructors of its frames: a body
//   must keep every object that owns something outside the guard and only
//   fault in plain reads, writes and calls.
// - After a stack overflow the thread runs on the last page of its stack and
//   the stack's guard page is not re-armed; the next overflow on that thread
//   ends the process.
// - The handler is removed when the module is detached (RemoveGuardHandler);
//   a guard started after that runs nothing and reports a fault. Its data
//   (a TLS slot and plain values) needs no destruction.
namespace
{
    struct GuardFrame
    {
        jmp_buf resume;
        GuardFrame* outer = nullptr;
    };

    INIT_ONCE installOnce = INIT_ONCE_STATIC_INIT;
    DWORD frameSlot = TLS_OUT_OF_INDEXES;
    std::atomic<PVOID> registration{nullptr};
    std::atomic<bool> removed{false};

    GuardFrame* CurrentFrame()
    {
        return static_cast<GuardFrame*>(TlsGetValue(frameSlot));
    }

    // Entered with nothing but a stack pointer, in place of the faulting
    // instruction; the stack may be aligned to 4 bytes only.
    [[noreturn]] __attribute__((force_align_arg_pointer, noinline)) void ResumeAtGuard()
    {
        longjmp(CurrentFrame()->resume, 1);
    }

    LONG CALLBACK OnException(EXCEPTION_POINTERS* pointers)
    {
        if (!host::seh::IsProcessorFault(pointers->ExceptionRecord->ExceptionCode))
        {
            return EXCEPTION_CONTINUE_SEARCH;
        }
        // The faulting code may look at its last error after an exception it
        // handles itself; TlsGetValue resets it.
        const DWORD lastError = GetLastError();
        const bool guarded = CurrentFrame() != nullptr;
        SetLastError(lastError);
        if (!guarded)
        {
            return EXCEPTION_CONTINUE_SEARCH;
        }
        CONTEXT* context = pointers->ContextRecord;
        // As if ResumeAtGuard had been called at the fault: on the thread's
        // stack below the faulting frame, with room for a return address that
        // is never used.
        context->Esp = (context->Esp & ~DWORD{0xF}) - 4;
        context->Eip = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(&ResumeAtGuard));
        return EXCEPTION_CONTINUE_EXECUTION;
    }

    BOOL CALLBACK Install(PINIT_ONCE, PVOID, PVOID*)
    {
        frameSlot = TlsAlloc();
        if (frameSlot == TLS_OUT_OF_INDEXES)
        {
            return FALSE;
        }
        registration = AddVectoredExceptionHandler(1, &OnException);
        return registration != nullptr ? TRUE : FALSE;
    }

    // Makes `frame` the thread's innermost guard for its lifetime.
    class FrameScope
    {
    public:
        explicit FrameScope(GuardFrame& frame) : frame_(frame)
        {
            frame_.outer = CurrentFrame();
            TlsSetValue(frameSlot, &frame_);
        }
        ~FrameScope()
        {
            TlsSetValue(frameSlot, frame_.outer);
        }
        FrameScope(const FrameScope&) = delete;
        FrameScope& operator=(const FrameScope&) = delete;

    private:
        GuardFrame& frame_;
    };
}

namespace host::seh
{
    void detail::RemoveGuardHandler()
    {
        removed = true;
        if (const PVOID handler = registration.exchange(nullptr))
        {
            RemoveVectoredExceptionHandler(handler);
        }
    }

    bool Guard(const std::function<void()>& body)
    {
        if (removed || !InitOnceExecuteOnce(&installOnce, &Install, nullptr, nullptr))
        {
            // Nothing could catch a fault: report one rather than run the
            // body unprotected.
            return false;
        }
        GuardFrame frame;
        const FrameScope scope(frame);
        if (setjmp(frame.resume) != 0)
        {
            return false;
        }
        body();
        return true;
    }
}
