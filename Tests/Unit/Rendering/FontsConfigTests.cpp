/*
 * Checks how FontsConfigLine::Parse splits one fonts config line into a kind, a key and a path,
 * and how IsAbsolutePath tells absolute paths apart.
 */
#include "Client/Private/Rendering/FontsConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using Kind = FontsConfigLine::Kind;

    TEST(FontsConfigLine, SplitsKeysAndPaths)
    {
        struct Case
        {
            std::string line;
            Kind kind;
            std::string key;
            std::string path;
        };
        // Traced rules: a line is skipped only when it is empty or starts with "#", and a leading
        // space turns it invalid. The first "=" splits it. Only the key's end and the path's start
        // are trimmed, so "Chat \t= b.ttf  " gives "Chat" and "b.ttf  ". A key or path left empty
        // after trimming makes the line invalid, with both fields empty.
        const Case cases[] = {
            {"", Kind::Skipped, "", ""},
            {"# Default=a.ttf", Kind::Skipped, "", ""},
            {"Default=a.ttf", Kind::Font, "Default", "a.ttf"},
            {"Chat=  fonts\\x.ttf", Kind::Font, "Chat", "fonts\\x.ttf"},
            {"Chat \t= b.ttf  ", Kind::Font, "Chat", "b.ttf  "},   // only the path's start is trimmed
            {"  Chat=b.ttf", Kind::Font, "  Chat", "b.ttf"},        // and only the key's end
            {"Title=C:\\a=b.ttf", Kind::Font, "Title", "C:\\a=b.ttf"}, // the first "=" splits
            {"no equals sign", Kind::Invalid, "", ""},
            {" # not a comment", Kind::Invalid, "", ""},
            {"=a.ttf", Kind::Invalid, "", ""},
            {"   =a.ttf", Kind::Invalid, "", ""},
            {"Chat=", Kind::Invalid, "", ""},
            {"Chat=   ", Kind::Invalid, "", ""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.line);
            const FontsConfigLine parsed = FontsConfigLine::Parse(c.line);
            EXPECT_EQ(parsed.kind, c.kind);
            EXPECT_EQ(parsed.key, c.key);
            EXPECT_EQ(parsed.path, c.path);
        }
    }

    // A path is absolute with a letter and a colon in front, as in "d:x.ttf", or with a leading
    // slash or backslash. "1:x.ttf" is not, because a digit is no drive letter.
    TEST(FontsConfigLine, AbsolutePathsHaveADriveOrALeadingSeparator)
    {
        EXPECT_TRUE(FontsConfigLine::IsAbsolutePath("C:\\Windows\\Fonts\\arial.ttf"));
        EXPECT_TRUE(FontsConfigLine::IsAbsolutePath("d:x.ttf"));
        EXPECT_TRUE(FontsConfigLine::IsAbsolutePath("\\fonts\\x.ttf"));
        EXPECT_TRUE(FontsConfigLine::IsAbsolutePath("/usr/share/fonts/x.ttf"));
        EXPECT_FALSE(FontsConfigLine::IsAbsolutePath("fonts\\x.ttf"));
        EXPECT_FALSE(FontsConfigLine::IsAbsolutePath("1:x.ttf"));
        EXPECT_FALSE(FontsConfigLine::IsAbsolutePath("x"));
    }
}
