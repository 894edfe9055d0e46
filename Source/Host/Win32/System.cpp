/*
 * Thin Windows wrappers behind the platform-neutral system seam. UTF-16 views go in through Wide,
 * and wide results come back by copying one code unit at a time.
 */
#include "Host/Public/System.h"

#include "Host/Win32/WideArgument.h"

#include <windows.h>

#include <shellapi.h>
#include <wincrypt.h>

#include <mmsystem.h>

// The seam names its operations after the Windows calls; drop the A/W macros.
#undef MessageBox

using host::win32::Wide;

namespace host::system
{
    // The storage strings keep the converted text alive through the call. The box has no owner
    // window, and the button MessageBoxW reports is returned.
    int MessageBox(std::u16string_view text, std::u16string_view caption, std::uint32_t flags)
    {
        std::wstring textStorage;
        std::wstring captionStorage;
        return MessageBoxW(nullptr, Wide(text, textStorage), Wide(caption, captionStorage), flags);
    }

    void ExitProcess(std::uint32_t code)
    {
        ::ExitProcess(code);
    }

    // ExitProcess follows in case the terminate call returns, so this function never comes back.
    void TerminateProcess(std::uint32_t code)
    {
        ::TerminateProcess(GetCurrentProcess(), code);
        ::ExitProcess(code);
    }

    // Milliseconds in 32 bits, so the value wraps after 2^32 ms, about 49.7 days.
    std::uint32_t TimeGetTime()
    {
        return timeGetTime();
    }

    std::uint32_t TickCount()
    {
        return GetTickCount();
    }

    bool IsDebuggerPresent()
    {
        return ::IsDebuggerPresent() != FALSE;
    }

    void SwitchToThread()
    {
        ::SwitchToThread();
    }

    // Asks the full RSA provider to delete the current user's key container of that name. Any
    // failure, including a container that does not exist, is ignored.
    void DeleteSampKeyContainer()
    {
        HCRYPTPROV provider = 0;
        CryptAcquireContextA(&provider, "SAMP", nullptr, PROV_RSA_FULL, CRYPT_DELETEKEYSET);
    }

    void BreakpointTrap()
    {
        DebugBreak();
        // Execution only comes back here when a debugger let it go on.
        ::TerminateProcess(GetCurrentProcess(), EXCEPTION_BREAKPOINT);
        ::ExitProcess(EXCEPTION_BREAKPOINT);
    }

    // Each wchar_t is copied as one char16_t, which holds because wchar_t is 16 bits on Windows.
    std::u16string CommandLine()
    {
        const wchar_t* line = GetCommandLineW();
        return std::u16string(line, line + wcslen(line));
    }

    std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine)
    {
        std::wstring storage;
        int count = 0;
        // If parsing fails, the vector comes back empty. Otherwise the array from
        // CommandLineToArgvW is freed with LocalFree after being copied.
        LPWSTR* arguments = CommandLineToArgvW(Wide(commandLine, storage), &count);
        std::vector<std::u16string> result;
        if (arguments == nullptr)
        {
            return result;
        }
        for (int i = 0; i < count; ++i)
        {
            result.emplace_back(arguments[i], arguments[i] + wcslen(arguments[i]));
        }
        LocalFree(arguments);
        return result;
    }

    // Uses the system table with language 0 and no insert expansion. An unknown code gives an
    // empty string, and trailing CR/LF pairs are trimmed, so "text\r\n" becomes "text".
    std::u16string MessageText(std::uint32_t code)
    {
        LPWSTR buffer = nullptr;
        const DWORD length = FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
            0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
        std::u16string text;
        if (buffer != nullptr)
        {
            text.assign(buffer, buffer + length);
            LocalFree(buffer);
        }
        while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r'))
        {
            text.pop_back();
        }
        return text;
    }
}

