#include "Host/Public/ExceptionHandling.h"

#include "Host/Public/Boundary.h"
#include "Host/Win32/ExceptionPointersConversion.h"
#include "Host/Win32/GuardHandler.h"
#include "Host/Win32/ProcessorFaults.h"

#include <windows.h>

#include <csetjmp>
#include <mutex>
#include <optional>
#include <vector>

namespace host::seh
{
    namespace
    {
        // What the process's handlers use. Allocated once and never destroyed:
        // the process may call a handler while this module's static objects
        // are being destroyed, after the module has been told to detach.
        struct HandlerState
        {
            std::mutex mutex;
            std::vector<VectoredHandler> vectoredHandlers; // first to ask first
            PVOID vectoredRegistration = nullptr;
            UnhandledFilter unhandledFilter;
        };

        HandlerState& State()
        {
            static HandlerState* const state = new HandlerState;
            return *state;
        }

        // The handlers below are called by the system's exception dispatcher:
        // boundaries to foreign code.

        LONG CALLBACK NativeVectoredHandler(EXCEPTION_POINTERS* native)
        {
            return boundary::Enter([native]() -> LONG {
                HandlerState& state = State();
                std::vector<VectoredHandler> handlers;
                {
                    std::lock_guard lock(state.mutex);
                    handlers = state.vectoredHandlers;
                }
                ExceptionPointers pointers = FromNative(*native->ExceptionRecord, *native->ContextRecord);
                for (const VectoredHandler& handler : handlers)
                {
                    if (handler(pointers) == Disposition::ContinueExecution)
                    {
                        ToNative(pointers.context, *native->ContextRecord);
                        return EXCEPTION_CONTINUE_EXECUTION;
                    }
                }
                return EXCEPTION_CONTINUE_SEARCH;
            });
        }

        LONG WINAPI NativeUnhandledFilter(EXCEPTION_POINTERS* native)
        {
            boundary::Enter([native] {
                HandlerState& state = State();
                UnhandledFilter filter;
                {
                    std::lock_guard lock(state.mutex);
                    filter = state.unhandledFilter;
                }
                if (filter)
                {
                    filter(FromNative(*native->ExceptionRecord, *native->ContextRecord));
                }
            });
            return EXCEPTION_CONTINUE_SEARCH;
        }

        // A frame-based handler registered by hand in the thread's SEH chain
        // (fs:[0]), which is what a __try block does: it sees only exceptions
        // that no inner frame handled. A frame that takes an exception calls
        // its filter at the fault and then resumes at its setjmp point,
        // abandoning everything the body had on the stack.
        struct GuardFrame
        {
            GuardFrame* next;
            void* handler;
            std::jmp_buf* resume;
            // Which exceptions the frame takes; the others go on to outer frames.
            bool (*takes)(DWORD code);
            const std::function<void(const ExceptionPointers&)>* filter;
        };

        GuardFrame* CurrentChain()
        {
            GuardFrame* chain = nullptr;
            asm volatile("movl %%fs:0, %0" : "=r"(chain));
            return chain;
        }

        void SetChain(GuardFrame* chain)
        {
            asm volatile("movl %0, %%fs:0" : : "r"(chain) : "memory");
        }

        extern "C" EXCEPTION_DISPOSITION __cdecl GuardFrameHandler(EXCEPTION_RECORD* record, void* establisher,
                                                                    CONTEXT* context, void*)
        {
            auto* frame = static_cast<GuardFrame*>(establisher);
            if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0 ||
                !frame->takes(record->ExceptionCode))
            {
                return ExceptionContinueSearch;
            }
            boundary::Enter([&] { (*frame->filter)(FromNative(*record, *context)); });
            // The filter came back: abandon the guarded body.
            SetChain(frame->next);
            std::longjmp(*frame->resume, 1);
        }

        bool AnyException(DWORD)
        {
            return true;
        }

        // Keeps `frame` in the chain while the body runs, and takes it out
        // however the body is left: normally, by a C++ exception (which does
        // not look at the SEH chain) or by the handler's longjmp.
        class ChainedFrame
        {
        public:
            explicit ChainedFrame(GuardFrame& frame) : frame_(frame)
            {
                SetChain(&frame_);
            }
            ~ChainedFrame()
            {
                SetChain(frame_.next);
            }
            ChainedFrame(const ChainedFrame&) = delete;
            ChainedFrame& operator=(const ChainedFrame&) = delete;

        private:
            GuardFrame& frame_;
        };

        void RunChained(GuardFrame& frame, const std::function<void()>& body)
        {
            const ChainedFrame chained(frame);
            body();
        }

        // Runs `body` under a frame that takes the exceptions `takes` accepts.
        // False when one was taken (after `filter` has seen it).
        bool RunUnderFrame(const std::function<void()>& body, bool (*takes)(DWORD),
                           const std::function<void(const ExceptionPointers&)>& filter)
        {
            std::jmp_buf resume;
            GuardFrame frame{CurrentChain(), reinterpret_cast<void*>(&GuardFrameHandler), &resume, takes, &filter};
            if (setjmp(resume) != 0)
            {
                return false;
            }
            RunChained(frame, body);
            return true;
        }
    }

    void AddFirstVectoredHandler(VectoredHandler handler)
    {
        HandlerState& state = State();
        std::lock_guard lock(state.mutex);
        if (state.vectoredRegistration == nullptr)
        {
            state.vectoredRegistration = AddVectoredExceptionHandler(1, &NativeVectoredHandler);
        }
        state.vectoredHandlers.insert(state.vectoredHandlers.begin(), std::move(handler));
    }

    std::uintptr_t SetUnhandledFilter(UnhandledFilter filter)
    {
        HandlerState& state = State();
        {
            std::lock_guard lock(state.mutex);
            state.unhandledFilter = std::move(filter);
        }
        return reinterpret_cast<std::uintptr_t>(SetUnhandledExceptionFilter(&NativeUnhandledFilter));
    }

    void RestoreUnhandledFilter(std::uintptr_t previous)
    {
        SetUnhandledExceptionFilter(reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(previous));
        HandlerState& state = State();
        std::lock_guard lock(state.mutex);
        state.unhandledFilter = nullptr;
    }

    // The checkpoint is a frame-based handler rather than a vectored one: a
    // fault that the faulting code handles itself (samp.dll's start-up under
    // its own __try, say) never reaches it. The translation is thrown from
    // here, ordinary code with unwind information, never from the faulting
    // instruction: the frames between carry none for the C++ runtime when
    // they belong to another module, and a fault at a function's first
    // instruction has no frame to unwind from at all.
    void RunTranslated(const std::function<void()>& body,
                       const std::function<void(const ExceptionPointers&)>& translate)
    {
        std::optional<ExceptionPointers> fault;
        const std::function<void(const ExceptionPointers&)> remember = [&fault](const ExceptionPointers& pointers) {
            fault = pointers;
        };
        if (!RunUnderFrame(body, &IsProcessorFault, remember))
        {
            translate(*fault);
        }
    }

    void RemoveHandlers()
    {
        HandlerState& state = State();
        {
            std::lock_guard lock(state.mutex);
            if (state.vectoredRegistration != nullptr)
            {
                RemoveVectoredExceptionHandler(state.vectoredRegistration);
                state.vectoredRegistration = nullptr;
            }
            state.vectoredHandlers.clear();
        }
        detail::RemoveGuardHandler();
    }

    bool RunFiltered(const std::function<void()>& body, const std::function<void(const ExceptionPointers&)>& filter)
    {
        return RunUnderFrame(body, &AnyException, filter);
    }
}
