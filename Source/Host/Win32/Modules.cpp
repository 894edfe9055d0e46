/*
 * Module lookups in the current process through Win32: UTF-16 names are converted with Wide, and
 * module handles and procedure addresses come back as game addresses, with 0 when a lookup fails.
 */
#include "Host/Public/Modules.h"

#include "Host/Win32/WideArgument.h"

#include <windows.h>

#include <cstdint>

using host::win32::Wide;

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
        // UNCHANGED_REFCOUNT finds the module that contains the address without pinning it, so
        // nothing has to be freed afterwards.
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
        // length counts only the characters written, so the path carries no trailing nulls.
        return std::filesystem::path(std::wstring(path, length));
    }

    GameAddress GetProcedure(GameAddress module, std::string_view name)
    {
        // GetProcAddress needs a null-terminated name, which a string_view does not promise.
        const std::string storage(name);
        return static_cast<GameAddress>(reinterpret_cast<std::uintptr_t>(
            GetProcAddress(reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(module)), storage.c_str())));
    }
}
