#include "Host/Public/System.h"

#include <gtest/gtest.h>

namespace
{
    struct Case
    {
        std::u16string line;
        std::vector<std::u16string> arguments;
    };

    TEST(SplitCommandLine, FollowsTheRulesOfCommandLineToArgvW)
    {
        const Case cases[] = {
            {u"gta_sa.exe a@b@c@", {u"gta_sa.exe", u"a@b@c@"}},
            {u"\"C:\\Games\\GTA SA\\gta_sa.exe\" nick@h@1@ --vlm-debug",
             {u"C:\\Games\\GTA SA\\gta_sa.exe", u"nick@h@1@", u"--vlm-debug"}},
            // The program name keeps its backslashes as they are.
            {u"C:\\x\\\"y z", {u"C:\\x\\\"y", u"z"}},
            {u"p  a\tb   ", {u"p", u"a", u"b"}},
            {u"p \"a b\" c", {u"p", u"a b", u"c"}},
            // 2n backslashes before a quote: n backslashes, the quote toggles.
            {u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},
            // 2n+1 backslashes before a quote: n backslashes and a literal quote.
            {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
            // Backslashes before anything else stay.
            {u"p a\\\\b\\", {u"p", u"a\\\\b\\"}},
            {u"p \"a\"\"b\"", {u"p", u"a\"b"}},
            {u"p \"\"", {u"p", u""}},
            {u"p", {u"p"}},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(host::system::SplitCommandLine(c.line), c.arguments)
                << std::string(c.line.begin(), c.line.end());
        }
    }

    // "" inside a quoted part is a literal quote and ends the quoted part;
    // outside one it opens and closes an empty quoted part.
    TEST(SplitCommandLine, DoubledQuotesEndTheQuotedPart)
    {
        const Case cases[] = {
            {u"gta_sa.exe \"P@h@1@x\"\"y\" --vlm-dbgwait", {u"gta_sa.exe", u"P@h@1@x\"y --vlm-dbgwait"}},
            {u"p a\"b\"\" c d", {u"p", u"ab\"", u"c", u"d"}},
            {u"p \"a\"\"\" b", {u"p", u"a\" b"}},
            {u"p \"\"\"a\" b", {u"p", u"\"a b"}},
            {u"p a\"\"b c", {u"p", u"ab", u"c"}},
            {u"p \"abc\" d e", {u"p", u"abc", u"d", u"e"}},
            {u"p a\\\\b d\"e f\"g h", {u"p", u"a\\\\b", u"de fg", u"h"}},
            {u"p a\\\\\\\\\"b c\" d e", {u"p", u"a\\\\b c", u"d", u"e"}},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(host::system::SplitCommandLine(c.line), c.arguments)
                << std::string(c.line.begin(), c.line.end());
        }
    }
}
