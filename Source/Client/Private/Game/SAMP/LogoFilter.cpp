/*
 * Decides which text draws in the top right corner are the server's logo and should be hidden,
 * using word and name lists from a JSON branding file. Load converts each listed entry from UTF-8
 * to ANSI and lower-cases it the way Judge lowers the draw's text, so the two compare byte for
 * byte. A file that cannot be read or parsed is logged and gives an empty filter, which still
 * hides sprite draws.
 */
#include "Client/Private/Game/SAMP/LogoFilter.h"

#include "Host/Public/Files.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/String.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace
{
    // The corner the server's logo lies in.
    constexpr float kLogoLeft = 550.0f;
    constexpr float kLogoBottom = 70.0f;
    // The line of the server's name.
    constexpr float kNameTop = 16.0f;
    constexpr float kNameBottom = 17.0f;
    // Game sprites are named "ld_...".
    constexpr std::string_view kSpritePrefix = "ld_";

    // Only ASCII A to Z are lowered; every other byte, including ANSI letters above 127, stays as
    // it is, on both the list side and the draw side.
    std::string LowerBytes(std::string_view text)
    {
        std::string lower(text);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        return lower;
    }

    std::vector<std::string> AnsiLowerList(const nlohmann::json& document, const char* key)
    {
        std::vector<std::string> list;
        // `at` throws a json exception for a missing key, and `get` throws for an item that is not
        // a string; Load catches both, so either fault makes the whole filter empty.
        for (const nlohmann::json& item : document.at(key))
        {
            list.push_back(LowerBytes(String(item.get<std::string>(), Encoding::Utf8).ToString(Encoding::Ansi)));
        }
        return list;
    }

    bool Contains(const std::vector<std::string>& list, std::string_view text)
    {
        return std::find(list.begin(), list.end(), text) != list.end();
    }
}

LogoFilter::LogoFilter(Branding branding) : branding_(std::move(branding))
{
}

std::filesystem::path LogoFilter::FileIn(const std::filesystem::path& gameDirectory)
{
    return gameDirectory / "VELMORA" / "data" / "branding.json";
}

LogoFilter LogoFilter::Load(const std::filesystem::path& file)
{
    std::string content;
    try
    {
        content = host::files::ReadFileContent(file);
    }
    catch (const host::files::ReadError& error)
    {
        LOG_WARNING("Branding file {:?} can not be read ({}); server logos stay visible", file.string(), error.what());
        return LogoFilter();
    }
    try
    {
        const nlohmann::json document = nlohmann::json::parse(content);
        return LogoFilter(Branding{AnsiLowerList(document, "logo_words"), AnsiLowerList(document, "server_names")});
    }
    catch (const nlohmann::json::exception& error)
    {
        LOG_WARNING("Branding file {:?} is invalid: {}; server logos stay visible", file.string(), error.what());
        return LogoFilter();
    }
}

LogoFilter::Verdict LogoFilter::Judge(float x, float y, std::string_view text) const
{
    Verdict verdict;
    // Written as a negation, so a NaN coordinate also leaves the draw visible; e.g. (551, 69) is
    // judged further, while (550, 10) and (600, 70) are kept.
    if (!(x > kLogoLeft && y < kLogoBottom))
    {
        return verdict;
    }
    const std::string lower = LowerBytes(text);
    if (Contains(branding_.logoWords, lower))
    {
        verdict.hide = true;
    }
    else if (lower.size() > 2 && lower.find(kSpritePrefix) != std::string::npos)
    {
        verdict.hide = true;
    }
    else if (y > kNameTop && y < kNameBottom && Contains(branding_.serverNames, lower))
    {
        verdict.hide = true;
        verdict.serverName = lower;
    }
    return verdict;
}
