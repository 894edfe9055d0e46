#include "Host/Public/BrowserEngine.h"

#include "Host/DevTools/DevToolsEngine.h"

#include <windows.h>

// The engine is a Chromium build in the engine folder: its program, with the
// sub-process program uihost.exe beside it.
namespace
{
    constexpr const wchar_t* kEngineProgram = L"chrome.exe";
    constexpr const wchar_t* kSubprocessProgram = L"uihost.exe";

    // The full path of `file` in the current directory; empty, with the
    // system's error code set, when it is not there.
    std::filesystem::path FindInCurrentDirectory(const wchar_t* file)
    {
        wchar_t found[MAX_PATH + 1] = {};
        const DWORD length = SearchPathW(L".", file, nullptr, MAX_PATH + 1, found, nullptr);
        if (length == 0 || length > MAX_PATH)
        {
            return {};
        }
        return std::filesystem::path(found);
    }
}

std::filesystem::path host::browser::CurrentDirectory()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, buffer);
    return length == 0 || length > MAX_PATH ? std::filesystem::path() : std::filesystem::path(buffer);
}

bool host::browser::ChangeCurrentDirectory(const std::filesystem::path& folder)
{
    return SetCurrentDirectoryW(folder.wstring().c_str()) != FALSE;
}

bool host::browser::AddDllDirectory(const std::filesystem::path& folder)
{
    return ::AddDllDirectory(folder.wstring().c_str()) != nullptr;
}

std::uint32_t host::browser::LoadEngine()
{
    const std::filesystem::path engine = FindInCurrentDirectory(kEngineProgram);
    if (engine.empty() || FindInCurrentDirectory(kSubprocessProgram).empty())
    {
        // As a library that is not there: the loader's code for it.
        SetLastError(ERROR_MOD_NOT_FOUND);
        return ERROR_MOD_NOT_FOUND;
    }
    devtools::TheEngine().SetEngineProgram(engine);
    return 0;
}
