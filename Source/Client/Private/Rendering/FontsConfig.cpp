/*
 * Reads single lines of the fonts configuration and decides how a font's path is resolved. Parse
 * sorts a line into skipped, invalid or a key and path pair. IsAbsolutePath tells which paths are
 * used as they stand.
 */
#include "Client/Private/Rendering/FontsConfig.h"

namespace
{
    bool IsBlank(char c)
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    }

    bool IsLetter(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
}

FontsConfigLine FontsConfigLine::Parse(std::string_view line)
{
    FontsConfigLine result;
    // Only a "#" in the very first position makes a comment; " # x" goes on to be parsed and is
    // invalid unless it holds "=".
    if (line.empty() || line.front() == '#')
    {
        return result;
    }
    result.kind = Kind::Invalid;
    // The split is at the first "=", so the path may itself contain "=": "A = b=c" gives key "A"
    // and path "b=c".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
    {
        return result;
    }
    std::string_view key = line.substr(0, equals);
    // Only the key's trailing blanks and the path's leading blanks are trimmed. "Main =
    // fonts/a.ttf" gives "Main" and "fonts/a.ttf".
    while (!key.empty() && IsBlank(key.back()))
    {
        key.remove_suffix(1);
    }
    std::string_view path = line.substr(equals + 1);
    while (!path.empty() && IsBlank(path.front()))
    {
        path.remove_prefix(1);
    }
    if (key.empty() || path.empty())
    {
        return result;
    }
    result.kind = Kind::Font;
    result.key = key;
    result.path = path;
    return result;
}

bool FontsConfigLine::IsAbsolutePath(std::string_view path)
{
    // Any letter followed by ":" counts, so "C:x.ttf" is absolute as well as "C:\x.ttf".
    if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':')
    {
        return true;
    }
    return !path.empty() && (path.front() == '\\' || path.front() == '/');
}
