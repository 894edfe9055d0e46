#pragma once

#include <filesystem>

namespace host::folders
{
    // The user's local application data folder (CSIDL_LOCAL_APPDATA).
    std::filesystem::path LocalAppData();

    // The user's Documents folder (CSIDL_PERSONAL).
    std::filesystem::path Documents();
}
