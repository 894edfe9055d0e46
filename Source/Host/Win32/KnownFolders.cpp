/*
 * Looks up the user's local application data and documents folders through the shell, giving
 * either the path or the failing HRESULT together with its system message in UTF-8.
 */
#include "Host/Public/KnownFolders.h"

#include <windows.h>

#include <shlobj.h>

namespace
{
    // The system's text for a failure code, in UTF-8, without its line end.
    std::string MessageOf(HRESULT result)
    {
        wchar_t* text = nullptr;
        const DWORD length = FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
            static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text, so it is copied into
        // a wstring before LocalFree releases it.
        std::wstring wide = length != 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
        LocalFree(text);
        while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' '))
        {
            wide.pop_back();
        }
        if (wide.empty())
        {
            return {};
        }
        // The first call only measures the UTF-8 byte count; the second fills a string of exactly
        // that size.
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                             nullptr, nullptr);
        std::string utf8(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                            nullptr);
        return utf8;
    }

    host::folders::Folder Query(int folder)
    {
        wchar_t path[MAX_PATH] = {};
        const HRESULT result = SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path);
        if (FAILED(result))
        {
            return {{}, static_cast<std::uint32_t>(result), MessageOf(result)};
        }
        return {std::filesystem::path(path), 0, {}};
    }
}

namespace host::folders
{
    Folder LocalAppData()
    {
        // CSIDL_FLAG_CREATE asks the shell to create the folder when it does not exist yet;
        // Documents is queried without it.
        return Query(CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE);
    }

    Folder Documents()
    {
        return Query(CSIDL_PERSONAL);
    }
}
