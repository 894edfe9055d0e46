#include "Host/Public/ExceptionHandling.h"

#include "Host/Win32/ExceptionPointersConversion.h"
#include "Host/Win32/GuardDepth.h"
#include "Host/Win32/ProcessorFaults.h"

#include <windows.h>

#include <csetjmp>
#include <exception>
#include <mutex>
#include <vector>

namespace host::seh
{
    int& detail::GuardDepth()
    {
        thread_local int depth = 0;
        return depth;
    }

    namespace
    {
        std::mutex handlersMutex;
        std::vector<VectoredHandler> vectoredHandlers; // first to ask first
        UnhandledFilter unhandledFilter;

        // The translator of the thread that installed it. A fault is turned into
        // a call of the translator made from the faulting instruction, so that
        // the exception it throws unwinds the faulting code's own frames. That
        // needs unwind information for those frames: the system's own code has
        // it, the game's does not.
        thread_local std::function<void(const ExceptionPointers&)> translator;
        thread_local ExceptionPointers pendingTranslation;
        PVOID translatorHandler = nullptr;

        extern "C" void __cdecl ThrowPendingTranslation()
        {
            translator(pendingTranslation);
            // A translator that does not throw leaves nowhere to return to.
            std::terminate();
        }

        // Whether the faulting instruction belongs to this module. Faults of
        // other modules (samp.dll's start-up, for one) may be handled by their
        // own frames and are none of the translator's business.
        bool InThisModule(const void* address)
        {
            HMODULE faulting = nullptr;
            HMODULE self = nullptr;
            const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
            return GetModuleHandleExA(flags, static_cast<LPCSTR>(address), &faulting) &&
                   GetModuleHandleExA(flags, reinterpret_cast<LPCSTR>(&ThrowPendingTranslation), &self) &&
                   faulting == self;
        }

        LONG CALLBACK TranslatingHandler(EXCEPTION_POINTERS* native)
        {
            if (!translator || detail::GuardDepth() != 0 || !IsProcessorFault(native->ExceptionRecord->ExceptionCode) ||
                native->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW ||
                !InThisModule(native->ExceptionRecord->ExceptionAddress))
            {
                return EXCEPTION_CONTINUE_SEARCH;
            }
            pendingTranslation = FromNative(*native->ExceptionRecord, *native->ContextRecord);
            CONTEXT& context = *native->ContextRecord;
            context.Esp -= 4;
            *reinterpret_cast<DWORD*>(static_cast<std::uintptr_t>(context.Esp)) = context.Eip;
            context.Eip = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(&ThrowPendingTranslation));
            return EXCEPTION_CONTINUE_EXECUTION;
        }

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

    void SetThreadTranslator(std::function<void(const ExceptionPointers&)> function)
    {
        translator = std::move(function);
        if (translatorHandler == nullptr)
        {
            // Last in the chain: every other handler of the process sees a
            // fault before it is translated.
            translatorHandler = AddVectoredExceptionHandler(0, &TranslatingHandler);
        }
    }

    bool RunFiltered(const std::function<void()>& body, const std::function<void(const ExceptionPointers&)>& filter)
    {
        const detail::GuardDepthScope depth;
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
