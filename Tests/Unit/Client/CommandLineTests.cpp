/*
 * Checks that CommandLine::ParseConnectInfo splits a 'nick@host@port@password' argument at its
 * first three '@'s. It also checks that BuildSampCommandLine turns the result into -n, -h and -p
 * flags, with -z only when a password is present. A failing parse still reports the index of each
 * '@' it found.
 */
#include "Client/Private/CommandLine.h"

#include <gtest/gtest.h>

namespace
{
    TEST(CommandLine, ConnectInfoSplitsAtTheFirstThreeSeparators)
    {
        struct Case
        {
            std::u16string argument;
            CommandLine::ConnectInfo info;
            std::string sampCommandLine;
        };
        // After the third '@' the rest is all password, '@' included. An empty password drops -z,
        // and empty fields still get their flags with an empty value, which gives the doubled
        // spaces.
        const Case cases[] = {
            {u"Player@192.0.2.10@7777@", {u"Player", u"192.0.2.10", u"7777", u""}, "-c -n Player -h 192.0.2.10 -p 7777"},
            {u"a@b@c@", {u"a", u"b", u"c", u""}, "-c -n a -h b -p c"},
            {u"a@b@c@p@ss@", {u"a", u"b", u"c", u"p@ss@"}, "-c -n a -h b -p c -z p@ss@"},
            {u"@@@", {u"", u"", u"", u""}, "-c -n  -h  -p "},
            // Outside Windows-1251 the code page's replacement character stands in.
            {u"Игрок\u00E4\U0001F600@h@1@pw", {u"Игрок\u00E4\U0001F600", u"h", u"1", u"pw"},
             "-c -n \xC8\xE3\xF0\xEE\xEA??? -h h -p 1 -z pw"},
        };
        for (const Case& c : cases)
        {
            // A fresh value for each case, so positions from an earlier parse cannot carry over.
            CommandLine::Separators separators{};
            const auto info = CommandLine::ParseConnectInfo(c.argument, separators);
            ASSERT_TRUE(info.has_value());
            EXPECT_EQ(info->nickname, c.info.nickname);
            EXPECT_EQ(info->host, c.info.host);
            EXPECT_EQ(info->port, c.info.port);
            EXPECT_EQ(info->password, c.info.password);
            EXPECT_EQ(CommandLine::BuildSampCommandLine(*info), c.sampCommandLine);
        }
    }

    TEST(CommandLine, MissingSeparatorsAreReportedByPosition)
    {
        constexpr std::uint32_t kNone = CommandLine::kNotFound;
        struct Case
        {
            std::u16string argument;
            CommandLine::Separators separators;
        };
        // Positions are indices into the argument: in 'a@b@c' the '@'s sit at 1 and 3, and the
        // missing third one is kNotFound.
        const Case cases[] = {
            {u"a@b@c", {1, 3, kNone}},
            {u"", {kNone, kNone, kNone}},
            {u"abc", {kNone, kNone, kNone}},
            {u"a@", {1, kNone, kNone}},
            {u"a@b@", {1, 3, kNone}},
        };
        for (const Case& c : cases)
        {
            CommandLine::Separators separators{};
            EXPECT_FALSE(CommandLine::ParseConnectInfo(c.argument, separators).has_value());
            EXPECT_EQ(separators.ipBegin, c.separators.ipBegin);
            EXPECT_EQ(separators.portBegin, c.separators.portBegin);
            EXPECT_EQ(separators.pwBegin, c.separators.pwBegin);
        }
    }
}
