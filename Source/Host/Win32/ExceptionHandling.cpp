#include "Host/Public/ExceptionHandling.h"

#include "Host/Win32/ExceptionPointersConversion.h"

#include <windows.h>

#include <csetjmp>
#include <mutex>
#include <vector>

namespace host::seh
{
    namespace
    {
        std::mutex handlersMutex;
        std::vector<VectoredHandler> vectoredHandlers; // first to ask first
        UnhandledFilter unhandledFilter;

        LONG CALLBACK NativeVectoredHandler(EXCEPTION_POINTERS* native)
        {
            std::vector<VectoredHandler> handlers;
            {
                std::lock_guard lock(handlersMutex);
                handlers = vectoredHandlers;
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
        }

        LONG WINAPI NativeUnhandledFilter(EXCEPTION_POINTERS* native)
        {
            if (unhandledFilter)
            {
                unhandledFilter(FromNative(*native->ExceptionRecord, *native->ContextRecord));
            }
            return EXCEPTION_CONTINUE_SEARCH;
        }

        // A frame-based handler registered by hand in the thread's SEH chain
        // (fs:[0]), which is what a __try block does: it sees only exceptions
        // that no inner frame handled.
        struct GuardFrame
        {
            GuardFrame* next;
            void* handler;
            std::jmp_buf* resume;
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
            if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0)
            {
                return ExceptionContinueSearch;
            }
            auto* frame = static_cast<GuardFrame*>(establisher);
            (*frame->filter)(FromNative(*record, *context));
            // The filter came back: abandon the guarded body.
            SetChain(frame->next);
            std::longjmp(*frame->resume, 1);
        }
    }

    void AddFirstVectoredHandler(VectoredHandler handler)
    {
        std::lock_guard lock(handlersMutex);
        if (vectoredHandlers.empty())
        {
            AddVectoredExceptionHandler(1, &NativeVectoredHandler);
        }
        vectoredHandlers.insert(vectoredHandlers.begin(), std::move(handler));
    }

    std::uintptr_t SetUnhandledFilter(UnhandledFilter filter)
    {
        unhandledFilter = std::move(filter);
        return reinterpret_cast<std::uintptr_t>(SetUnhandledExceptionFilter(&NativeUnhandledFilter));
    }

    void RestoreUnhandledFilter(std::uintptr_t previous)
    {
        SetUnhandledExceptionFilter(reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(previous));
        unhandledFilter = nullptr;
    }

    bool RunFiltered(const std::function<void()>& body, const std::function<void(const ExceptionPointers&)>& filter)
    {
        std::jmp_buf resume;
        GuardFrame frame{CurrentChain(), reinterpret_cast<void*>(&GuardFrameHandler), &resume, &filter};
        if (setjmp(resume) != 0)
        {
            return false;
        }
        SetChain(&frame);
        body();
        SetChain(frame.next);
        return true;
    }
}
