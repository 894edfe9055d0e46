#pragma once

#include <string_view>

namespace host::threads
{
    // Names the current thread with SetThreadDescription, looked up in
    // Kernel32.dll at run time. False when the system has no such function.
    bool NameCurrentThread(std::u16string_view name);
}
