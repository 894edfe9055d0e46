#pragma once

#include "Host/Public/ExceptionHandling.h"

#include <stdexcept>
#include <utility>

// Structured exceptions of the simulated process. A fault in simulated game
// code is a C++ exception carrying the record and the registers; it passes the
// vectored handlers first, then the frame guards, then the unhandled filter.
namespace host::sim
{
    class AccessViolation;

    class StructuredException : public std::runtime_error
    {
    public:
        explicit StructuredException(seh::ExceptionPointers pointers);

        const seh::ExceptionPointers& Pointers() const noexcept
        {
            return pointers_;
        }

    private:
        seh::ExceptionPointers pointers_;
    };

    // The record of an access violation: `accessKind` 0 read, 1 write, 8
    // execute, at `accessed`, by the instruction at `instruction`.
    seh::ExceptionPointers AccessViolationPointers(std::uint32_t accessKind, GameAddress accessed,
                                                   GameAddress instruction);
    seh::ExceptionPointers FromAccessViolation(const AccessViolation& violation);

    // Counts the guards (RunFiltered, Guard) that stand over the current
    // thread; a fault inside one is theirs, never a checkpoint's.
    class GuardScope
    {
    public:
        GuardScope();
        ~GuardScope();
        GuardScope(const GuardScope&) = delete;
        GuardScope& operator=(const GuardScope&) = delete;
    };

    // A checkpoint of RunTranslated armed on the current thread for its
    // lifetime.
    class CheckpointScope
    {
    public:
        CheckpointScope();
        ~CheckpointScope();
        CheckpointScope(const CheckpointScope&) = delete;
        CheckpointScope& operator=(const CheckpointScope&) = delete;
    };

    // A fault on its way to the checkpoint. Not an std::exception, so that
    // the system's own handlers between the fault and the checkpoint do not
    // see it, as they do not see a structured exception on Windows.
    class CheckpointUnwind
    {
    public:
        explicit CheckpointUnwind(seh::ExceptionPointers pointers) : pointers_(std::move(pointers)) {}

        const seh::ExceptionPointers& Pointers() const noexcept
        {
            return pointers_;
        }

    private:
        seh::ExceptionPointers pointers_;
    };

    // Called at a fault: when a checkpoint is armed on the thread and no
    // guard stands over it, the fault abandons the checkpointed body (throws
    // CheckpointUnwind). Software exceptions (breakpoints, single steps, guard
    // pages, thrown C++ objects) are left alone.
    void TranslateIfUnguarded(const seh::ExceptionPointers& pointers);

    // Rethrows the exception being handled if it is a fault of the simulated
    // process (StructuredException, AccessViolation, CheckpointUnwind); does
    // nothing for any other.
    void RethrowIfProcessFault();

    // The instruction the simulated game is executing on this thread, which is
    // where its faults happen.
    void SetCurrentInstruction(GameAddress address);
    GameAddress CurrentInstruction();

    // Offers an exception to the vectored handlers; they may change the context.
    seh::Disposition DispatchVectored(seh::ExceptionPointers& pointers);

    // What the processor does on a fault: the vectored handlers first; if none
    // continues execution, the exception travels up as a StructuredException.
    // Returns the (possibly changed) context when execution continues.
    seh::Context Raise(seh::ExceptionPointers pointers);

    // What the system does with an exception nobody handled: the unhandled
    // filter if one is set (it ends the process), else the process ends with
    // the exception code.
    [[noreturn]] void Unhandled(const seh::ExceptionPointers& pointers);

    // The process's exception-handling state, as the handling seam changes it.
    void AddVectoredHandlerFirst(seh::VectoredHandler handler);
    void RemoveVectoredHandlers();
    // Installs `filter` as the unhandled-exception filter; returns the token
    // of the one it replaced (0: none).
    std::uintptr_t InstallUnhandledFilter(seh::UnhandledFilter filter);
    void SelectUnhandledFilter(std::uintptr_t token);
}
