#include "Host/Public/KnownFolders.h"

#include <windows.h>

#include <shlobj.h>

#include <stdexcept>

namespace
{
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
