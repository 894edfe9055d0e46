#include "Host/Public/Boundary.h"

#include "Host/Win32/ExceptionPointersConversion.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>

namespace host::boundary
{
    void detail::PassProcessFault()
    {
        // Structured exceptions are not C++ exceptions in this build: they
        // never reach a catch block, so there is nothing to pass on.
    }

    // Not inlined, so that its return address is the boundary's own code.
    __attribute__((noinline)) void Escape()
    {
        CONTEXT native{};
        native.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
        RtlCaptureContext(&native);
        seh::Context where = seh::ContextFromNative(native);
        where.eip = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));

        if (const EscapeHandler handler = detail::escapeHandler.load())
        {
            handler(where);
        }
        std::abort();
    }
}
