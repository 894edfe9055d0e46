#pragma once

#include <string>
#include <string_view>

// One line of fonts.cfg: "# comment", empty, or "Key = path" (the key without
// the white space before "=", the path without the white space after it).
struct FontsConfigLine
{
    enum class Kind
    {
        Skipped,
        Invalid,
        Font,
    };

    Kind kind = Kind::Skipped;
    std::string key;
    std::string path;

    static FontsConfigLine Parse(std::string_view line);

    // A path with a drive letter or beginning with "\" or "/" is used as it
    // stands; any other is relative to the fonts folder.
    static bool IsAbsolutePath(std::string_view path);
};
