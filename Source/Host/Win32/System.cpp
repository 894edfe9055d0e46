#include "Host/Public/KnownFolders.h"
#include "Host/Public/Modules.h"
#include "Host/Public/System.h"
#include "Host/Public/Window.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <mmsystem.h>

// The seam names its operations after the Windows calls; drop the A/W macros.
#undef MessageBox

namespace
{
    const wchar_t* Wide(std::u16string_view text, std::wstring& storage)
    {
        storage.assign(text.begin(), text.end());
        return storage.c_str();
    }

    std::filesystem::path FolderPath(int folder)
    {
        wchar_t path[MAX_PATH] = {};
        if (FAILED(SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path)))
        {
            throw std::runtime_error("SHGetFolderPathW failed");
        }
        return std::filesystem::path(path);
    }
}

namespace host::system
{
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

    void TerminateProcess(std::uint32_t code)
    {
        ::TerminateProcess(GetCurrentProcess(), code);
        ::ExitProcess(code);
    }

    std::uint32_t TimeGetTime()
    {
        return timeGetTime();
    }

    bool IsDebuggerPresent()
    {
        return ::IsDebuggerPresent() != FALSE;
    }

    void SwitchToThread()
    {
        ::SwitchToThread();
    }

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

    std::u16string CommandLine()
    {
        const wchar_t* line = GetCommandLineW();
        return std::u16string(line, line + wcslen(line));
    }

    std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine)
    {
        std::wstring storage;
        int count = 0;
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
}

namespace host::modules
{
    GameAddress GetHandle(std::u16string_view name)
    {
        std::wstring storage;
        return static_cast<GameAddress>(reinterpret_cast<std::uintptr_t>(GetModuleHandleW(Wide(name, storage))));
    }

    GameAddress Load(std::u16string_view name)
    {
        std::wstring storage;
        return static_cast<GameAddress>(reinterpret_cast<std::uintptr_t>(LoadLibraryW(Wide(name, storage))));
    }

    GameAddress FromAddress(GameAddress address)
    {
        HMODULE module = nullptr;
        if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(address)), &module))
        {
            return 0;
        }
        return static_cast<GameAddress>(reinterpret_cast<std::uintptr_t>(module));
    }

    std::filesystem::path FileName(GameAddress module)
    {
        wchar_t path[MAX_PATH + 1] = {};
        const DWORD length =
            GetModuleFileNameW(reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(module)), path, MAX_PATH + 1);
        return std::filesystem::path(std::wstring(path, length));
    }

    GameAddress GetProcedure(GameAddress module, std::string_view name)
    {
        const std::string storage(name);
        return static_cast<GameAddress>(reinterpret_cast<std::uintptr_t>(
            GetProcAddress(reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(module)), storage.c_str())));
    }
}

namespace host::window
{
    GameAddress GetForegroundWindow()
    {
        return static_cast<GameAddress>(reinterpret_cast<std::uintptr_t>(::GetForegroundWindow()));
    }
}

namespace host::folders
{
    std::filesystem::path LocalAppData()
    {
        return FolderPath(CSIDL_LOCAL_APPDATA);
    }

    std::filesystem::path Documents()
    {
        return FolderPath(CSIDL_PERSONAL);
    }
}
