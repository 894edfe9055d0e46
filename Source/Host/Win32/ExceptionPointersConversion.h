#pragma once

#include "Host/Public/Exceptions.h"

#include <windows.h>

namespace host::seh
{
    // The platform's exception record and context as the client sees them.
    ExceptionPointers FromNative(const EXCEPTION_RECORD& record, const CONTEXT& context);
    Context ContextFromNative(const CONTEXT& context);

    // Writes registers the client changed back into the native context.
    void ToNative(const Context& from, CONTEXT& context);
}
