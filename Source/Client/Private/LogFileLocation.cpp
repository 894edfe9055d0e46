/*
 * Chooses the log path, creating the log folder in the current directory when it is missing.
 */
#include "Client/Private/LogFileLocation.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string ChooseLogFilePath()
{
    const fs::path folder = "VELMORA";

    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    // not_found is expected on a first run and is left to the creation below; any other error
    // stops here.
    if (error && status.type() != fs::file_type::not_found)
    {
        throw fs::filesystem_error("status", folder, error);
    }
    if (!fs::is_directory(status))
    {
        const bool created = fs::create_directory(folder, error);
        if (error)
        {
            throw fs::filesystem_error("create_directory", folder, error);
        }
        if (!created)
        {
            // The folder appeared between the look and the creation.
            return "client.log";
        }
    }
    // Reached when the folder already existed or has just been created.
    return "VELMORA/client.log";
}
