#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Operating-system operations of the process the client lives in.
namespace host::system
{
    enum MessageBoxFlags : std::uint32_t
    {
        kMessageBoxOk = 0x00,
        kMessageBoxIconError = 0x10,
    };

    // MessageBoxW without an owner window. Returns the button pressed.
    int MessageBox(std::u16string_view text, std::u16string_view caption, std::uint32_t flags);

    // ExitProcess: ends the process with `code`; the loader notifies every DLL
    // that the process is terminating.
    [[noreturn]] void ExitProcess(std::uint32_t code);

    // TerminateProcess on the current process: ends it at once, no notifications.
    [[noreturn]] void TerminateProcess(std::uint32_t code);

    // timeGetTime: milliseconds on the multimedia timer.
    std::uint32_t TimeGetTime();

    // GetTickCount: milliseconds since the system started.
    std::uint32_t TickCount();

    bool IsDebuggerPresent();

    // Gives the rest of the time slice to another thread.
    void SwitchToThread();

    // Deletes the CryptoAPI key container "SAMP" of the default provider
    // (PROV_RSA_FULL, CRYPT_DELETEKEYSET). The result is not interesting.
    void DeleteSampKeyContainer();

    // Stops the process with a breakpoint trap (a debugger, if attached, stops
    // there).
    [[noreturn]] void BreakpointTrap();

    // GetCommandLineW: the process's command line, program path first.
    std::u16string CommandLine();

    // CommandLineToArgvW: splits a command line into its arguments.
    std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);

    // FormatMessageW from the system's message table: the text of an error or
    // result code, without the line break it ends with; empty when the system
    // has no text for it.
    std::u16string MessageText(std::uint32_t code);
}
