/*
 * Loads the Dear ImGui fonts named in a config file, one per line, into the current atlas. The
 * font keyed Default becomes the atlas's default; the others go into a map by name. Initialize
 * resets both and parses every line through FontsConfigLine. It resolves relative paths against
 * the fonts folder, and it crashes the client on purpose when no default font was loaded. GetFont
 * falls back to the default for names it does not know.
 */
#include "Client/Private/FontsManager.h"

#include "Client/Private/Crashes/CrashHandler.h"
#include "Client/Private/Paths.h"
#include "Client/Private/Rendering/FontsConfig.h"
#include "Host/Public/Files.h"
#include "Shared/Public/Logger.h"

#include <imgui.h>

#include <fstream>
#include <system_error>

namespace
{
    constexpr std::string_view kDefaultKey = "Default";
    constexpr std::string_view kNoDefault = "No default font found in fonts config";
}

std::filesystem::path FontsManager::ConfigFile()
{
    return Paths::GetDataDirectory() / "fonts.cfg";
}

std::filesystem::path FontsManager::FontsFolder()
{
    return Paths::GetAssetsDirectory();
}

void FontsManager::Initialize()
{
    Initialize(ConfigFile(), FontsFolder());
}

void FontsManager::Initialize(const std::filesystem::path& configFile, const std::filesystem::path& fontsFolder)
{
    default_ = nullptr;
    fonts_.clear();

    // A missing or unreadable file yields no lines, which then ends in the no-default crash below.
    std::ifstream in(configFile, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
    {
        // Lines end as the C runtime's text mode ends them on Windows.
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        LoadLine(line, fontsFolder);
    }

    if (default_ == nullptr)
    {
        LOG_CRITICAL("{}", kNoDefault);
        CrashHandler::ManualCrash(kNoDefault);
    }
    ImGui::GetIO().FontDefault = default_;
}

void FontsManager::LoadLine(std::string_view line, const std::filesystem::path& fontsFolder)
{
    const FontsConfigLine parsed = FontsConfigLine::Parse(line);
    switch (parsed.kind)
    {
    case FontsConfigLine::Kind::Skipped:
        return;
    case FontsConfigLine::Kind::Invalid:
        LOG_ERROR("Invalid line in fonts config:");
        LOG_ERROR("  {}", line);
        return;
    case FontsConfigLine::Kind::Font:
        break;
    }

    // A relative entry such as fonts/main.ttf is resolved under the fonts folder, so it loads from
    // assets/fonts/main.ttf.
    const std::filesystem::path path = FontsConfigLine::IsAbsolutePath(parsed.path)
                                           ? host::files::PathFromText(parsed.path)
                                           : fontsFolder / host::files::PathFromText(parsed.path);
    const std::string pathText = Paths::ToUtf8(path);
    std::error_code error;
    // The error_code overload keeps a filesystem error from throwing; such a path is treated as a
    // missing file.
    if (!std::filesystem::is_regular_file(path, error))
    {
        LOG_ERROR("Font file {:?} doesn't exists (for key {:?})", pathText, parsed.key);
        return;
    }

    LOG_TRACE("Loading font {:?} from file {:?}", parsed.key, pathText);
    // The library's default size; glyphs are loaded as they are needed.
    ImFont* font = ImGui::GetIO().Fonts->AddFontFromFileTTF(pathText.c_str(), 0.0f);
    if (parsed.key == kDefaultKey)
    {
        default_ = font;
    }
    else
    {
        // try_emplace keeps the first font loaded for a repeated key, while a repeated Default key
        // replaces the earlier default.
        fonts_.try_emplace(parsed.key, font);
    }
}

void FontsManager::Terminate()
{
    fonts_.clear();
    default_ = nullptr;
}

ImFont* FontsManager::GetFont(std::string_view name) const
{
    const auto found = fonts_.find(std::string(name));
    return found != fonts_.end() ? found->second : default_;
}
