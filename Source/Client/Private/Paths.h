#pragma once

#include <filesystem>
#include <string>

class Paths
{
public:
    // A path as UTF-8 text, for log lines and Dear ImGui.
    static std::string ToUtf8(const std::filesystem::path& path)
    {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }

    // The user's local application data folder, then "Velmora", then "gtasa".
    static std::filesystem::path GetAppDataDirectory();

    // The user's Documents folder.
    static std::filesystem::path GetDocumentsDirectory();

    // The folder of the game executable.
    static std::filesystem::path GetGameDirectory();

    // Game folder, "VELMORA", "data": the client's configuration files.
    static std::filesystem::path GetDataDirectory();

    // Game folder, "VELMORA", "assets": pictures and fonts.
    static std::filesystem::path GetAssetsDirectory();

    // Game folder, "VELMORA", "models", "definitions".
    static std::filesystem::path GetModelDefinitionsDirectory();
};
