#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Hides the server's logo text draws in the top right corner, which the web
// HUD replaces. What counts as the community's logo comes from the branding
// file (VELMORA/data/branding.json in the game folder):
//
//     {"logo_words": ["...", "..."], "server_names": ["...", "...", "..."]}
//
// Words and names are compared with the draw's text lower-cased byte by byte,
// in the system's ANSI code page, as the server sends it.
class LogoFilter
{
public:
    struct Branding
    {
        // Lower-case ANSI.
        std::vector<std::string> logoWords;
        std::vector<std::string> serverNames;
    };

    struct Verdict
    {
        // Move the draw off the screen.
        bool hide = false;
        // The server's name (lower-case ANSI) the draw showed, for the page.
        std::optional<std::string> serverName;
    };

    // The x a hidden draw is moved to.
    static constexpr float kHiddenX = 999.0f;

    LogoFilter() = default;
    explicit LogoFilter(Branding branding);

    // Reads the branding file. A missing or broken file is logged and gives
    // no words and no names (sprite draws are still hidden).
    static LogoFilter Load(const std::filesystem::path& file);
    // Where the branding file lies in a game folder.
    static std::filesystem::path FileIn(const std::filesystem::path& gameDirectory);

    // What becomes of a text draw at (x, y) with `text` (ANSI).
    Verdict Judge(float x, float y, std::string_view text) const;

private:
    Branding branding_;
};
