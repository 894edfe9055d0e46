#pragma once

#include "Shared/Public/Singleton.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

struct ImFont;

// The fonts of every Dear ImGui overlay, loaded from fonts.cfg in the data
// folder and handed out by name. The rendering manager initialises it right
// after Dear ImGui is set up; the fonts go into the current context's atlas.
class FontsManager
{
    friend class Singleton<FontsManager>;

public:
    // The font loaded for `name`, or the default font when there is none.
    ImFont* GetFont(std::string_view name) const;

    ImFont* DefaultFont() const noexcept
    {
        return default_;
    }

    // Game folder, VELMORA, data, fonts.cfg.
    static std::filesystem::path ConfigFile();
    // Where relative font paths start: game folder, VELMORA, assets.
    static std::filesystem::path FontsFolder();

private:
    FontsManager() = default;
    void Initialize();
    void Initialize(const std::filesystem::path& configFile, const std::filesystem::path& fontsFolder);
    void Terminate();

    void LoadLine(std::string_view line, const std::filesystem::path& fontsFolder);

    ImFont* default_ = nullptr;
    std::unordered_map<std::string, ImFont*> fonts_;
};
