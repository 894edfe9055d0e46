#pragma once

#include "Host/Public/GameAddress.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Structured exceptions of the process, as the crash handler sees them.
namespace host::seh
{
    constexpr std::uint32_t kAccessViolation = 0xC0000005;
    constexpr std::uint32_t kGuardPageViolation = 0x80000001;
    constexpr std::uint32_t kSingleStep = 0x80000004;
    constexpr std::uint32_t kBreakpoint = 0x80000003;
    // The code with which the Microsoft C++ runtime raises a thrown object.
    constexpr std::uint32_t kMsvcCppException = 0xE06D7363;

    struct ExceptionRecord
    {
        std::uint32_t code = 0;
        std::uint32_t flags = 0;
        GameAddress address = 0;
        std::vector<std::uint32_t> parameters;
    };

    // The registers of the faulting thread.
    struct Context
    {
        std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
        std::uint32_t esi = 0, edi = 0, esp = 0, ebp = 0;
        std::uint32_t eip = 0, eflags = 0;
    };

    struct ExceptionPointers
    {
        ExceptionRecord record;
        Context context;
    };

    // Runs `body`; a structured exception inside it (an access violation, say)
    // ends the body and makes the result false.
    bool Guard(const std::function<void()>& body);
}
