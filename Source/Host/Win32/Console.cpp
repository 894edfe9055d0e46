/*
 * Sets up a console for log output. It reuses the parent process's console when there is one, or
 * else creates a hidden one with UTF-8 and escape-sequence output. It then points stdout and
 * stderr at it and starts a thread that shows or hides the window on Ctrl+Shift+D.
 */
#include "Host/Public/Console.h"

#include "Host/Public/Threads.h"

#include <windows.h>

#include <cstdio>
#include <ios>

namespace
{
    constexpr DWORD kToggleSleepMs = 2000;

    bool IsHeld(int virtualKey)
    {
        // The high bit of the result is set while the key is down.
        return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
    }

    [[noreturn]] void ConsoleToggleLoop()
    {
        for (;;)
        {
            if (IsHeld(VK_CONTROL) && IsHeld(VK_SHIFT) && IsHeld('D'))
            {
                HWND console = GetConsoleWindow();
                if (IsWindowVisible(console))
                {
                    ShowWindow(console, SW_HIDE);
                }
                else
                {
                    ShowWindow(console, SW_SHOW);
                    FlashWindow(console, FALSE);
                }
                // The two-second pause keeps one held key press from toggling the window back on
                // the next pass.
                Sleep(kToggleSleepMs);
            }
            SwitchToThread();
        }
    }
}

void host::console::Setup()
{
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
    {
        AllocConsole();
        ShowWindow(GetConsoleWindow(), SW_HIDE);

        HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD mode = 0;
        GetConsoleMode(output, &mode);
        SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        SetConsoleOutputCP(CP_UTF8);
    }

    FILE* stream = nullptr;
    freopen_s(&stream, "CONOUT$", "w", stdout);
    freopen_s(&stream, "CONOUT$", "w", stderr);
    std::ios_base::sync_with_stdio(true);

    host::threads::Start(&ConsoleToggleLoop);
}

void host::console::WriteLogLine(int, std::string_view, std::string_view consoleLine)
{
    std::fwrite(consoleLine.data(), 1, consoleLine.size(), stdout);
    std::fputc('\n', stdout);
}
