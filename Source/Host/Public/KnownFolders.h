#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace host::folders
{
    // A folder the system knows for the user, or why it could not say:
    // `result` is the query's failure code (an HRESULT), `message` the
    // system's text for it; `path` is then empty.
    struct Folder
    {
        std::filesystem::path path;
        std::uint32_t result = 0;
        std::string message;

        bool Found() const noexcept
        {
            return result == 0;
        }
    };

    // The user's local application data folder (CSIDL_LOCAL_APPDATA),
    // created if it is missing.
    Folder LocalAppData();

    // The user's Documents folder (CSIDL_PERSONAL), not created.
    Folder Documents();
}
