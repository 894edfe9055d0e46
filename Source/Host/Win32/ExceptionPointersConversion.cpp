/*
 * Copies a native 32-bit exception record and CONTEXT into the client's own form, and writes the
 * ten general, stack, instruction and flag registers back. This lets a handler change registers
 * and resume.
 */
#include "Host/Win32/ExceptionPointersConversion.h"

namespace host::seh
{
    ExceptionPointers FromNative(const EXCEPTION_RECORD& record, const CONTEXT& context)
    {
        ExceptionPointers pointers;
        pointers.record.code = record.ExceptionCode;
        pointers.record.flags = record.ExceptionFlags;
        pointers.record.address = static_cast<GameAddress>(reinterpret_cast<std::uintptr_t>(record.ExceptionAddress));
        // NumberParameters comes from whoever raised the exception; capping it at
        // EXCEPTION_MAXIMUM_PARAMETERS keeps reads inside the fixed array.
        for (DWORD i = 0; i < record.NumberParameters && i < EXCEPTION_MAXIMUM_PARAMETERS; ++i)
        {
            // Each parameter is narrowed to 32 bits, which on this 32-bit register layout is its
            // full width.
            pointers.record.parameters.push_back(static_cast<std::uint32_t>(record.ExceptionInformation[i]));
        }
        pointers.context = ContextFromNative(context);
        return pointers;
    }

    Context ContextFromNative(const CONTEXT& context)
    {
        return Context{context.Eax, context.Ebx, context.Ecx, context.Edx, context.Esi,
                       context.Edi, context.Esp, context.Ebp, context.Eip, context.EFlags};
    }

    void ToNative(const Context& from, CONTEXT& context)
    {
        context.Eax = from.eax;
        context.Ebx = from.ebx;
        context.Ecx = from.ecx;
        context.Edx = from.edx;
        context.Esi = from.esi;
        context.Edi = from.edi;
        context.Esp = from.esp;
        context.Ebp = from.ebp;
        context.Eip = from.eip;
        context.EFlags = from.eflags;
    }
}
