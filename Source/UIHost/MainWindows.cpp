// uihost: the browser engine's sub-process program.
#include "UIHost/UiHost.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace
{
    // Converts one UTF-16 argument to UTF-8 in two calls: the first only measures, the second
    // writes into a string of exactly that size.
    std::string ToUtf8(const wchar_t* text)
    {
        const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
        // With a length of -1 the size counts the terminating null, so 1 means an empty text and 0
        // means the conversion failed; both give an empty string.
        if (size <= 1)
        {
            return {};
        }
        std::string result(static_cast<std::size_t>(size - 1), '\0');
        WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
        return result;
    }
}

void uihost::OnEngineStarted(std::int64_t)
{
    // The engine runs in a job that ends with this program.
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // Index 0 is the program itself and is skipped. A null argv (a failed parse) reads no
    // arguments at all.
    for (int i = 1; argv != nullptr && i < count; ++i)
    {
        arguments.push_back(ToUtf8(argv[i]));
    }
    LocalFree(argv);
    return uihost::Run(arguments);
}
