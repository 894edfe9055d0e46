#pragma once

#include <functional>
#include <string_view>

namespace host::threads
{
    // Names the current thread with SetThreadDescription, looked up in
    // Kernel32.dll at run time. False when the system has no such function.
    bool NameCurrentThread(std::u16string_view name);

    // Starts a thread of the system that runs `body` (CreateThread). The
    // thread's entry is a boundary (Host/Public/Boundary.h): an exception out
    // of `body` is reported as a crash. False when no thread could be started.
    bool Start(std::function<void()> body);
}
