/*
 * Checks ChatLayoutRepair::Repair, which turns a chat command typed on the Russian layout back
 * into the US keys meant. Such a command starts with '.' where '/' was meant. A table of key
 * partners is built here from the two layouts, independently of the repair's own table. Every
 * single byte after a '.' is then run through Repair, command words are checked, and texts that
 * must not change are listed. The expectations show that the mapping happens only when the text
 * starts with '.' and the byte after it has a partner, and only up to the first space.
 */
#include "Client/Private/UI/Chat/ChatLayoutRepair.h"

#include "Host/Public/CodePage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

namespace
{
    // Text in the ANSI code page (Windows-1251 here).
    std::string Ansi(std::u16string_view text)
    {
        return host::codepage::WideToAnsi(text);
    }

    // The keys of both layouts, written independently of the repair's table:
    // each character of `russian` sits on the key of the same place in `us`.
    std::map<unsigned char, char> KeyPartners()
    {
        const std::u16string russian = u"йцукенгшщзхъфывапролджэячсмитьбю"
                                       u"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ"
                                       u".,ЄєіІ";
        const std::string us = "qwertyuiop[]asdfghjkl;'zxcvbnm,."
                               "QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>"
                               "/?\"'sS";
        const std::string russianBytes = Ansi(russian);
        // The two strings are paired by position, so their byte counts must match.
        EXPECT_EQ(russianBytes.size(), us.size());
        std::map<unsigned char, char> partners;
        for (std::size_t i = 0; i < us.size() && i < russianBytes.size(); ++i)
        {
            EXPECT_NE(russianBytes[i], '?') << "not in the code page: " << i;
            // Keyed by the Russian byte, so the US characters that appear twice, '"' and '\'',
            // still each get their own entries.
            partners[static_cast<unsigned char>(russianBytes[i])] = us[i];
        }
        return partners;
    }

    TEST(ChatLayoutRepairTest, EveryKeyOfTheRussianLayoutHasItsUsPartnerAndNoOtherByteHasOne)
    {
        const std::map<unsigned char, char> partners = KeyPartners();
        // Equal sizes also show that no Russian byte was listed twice, since a repeated key would
        // shrink the map.
        ASSERT_EQ(partners.size(), ChatLayoutRepair::kPairs);

        std::size_t repaired = 0;
        for (int value = 0; value < 256; ++value)
        {
            const char byte = static_cast<char>(value);
            // A leading '.' and one byte: with a partner the pair becomes '/' and that partner
            // (".." gives "//"); without one the text comes back untouched, byte 0 included.
            const std::string text{'.', byte};
            const std::string result = ChatLayoutRepair::Repair(text);
            const auto partner = partners.find(static_cast<unsigned char>(value));
            if (partner == partners.end())
            {
                EXPECT_EQ(result, text) << value;
            }
            else
            {
                EXPECT_EQ(result, (std::string{'/', partner->second})) << value;
                ++repaired;
            }
        }
        // Counting the repaired bytes checks, from the other side, that Repair knows no pair
        // beyond the table.
        EXPECT_EQ(repaired, ChatLayoutRepair::kPairs);
    }

    TEST(ChatLayoutRepairTest, RepairsOnlyTheCommandWord)
    {
        struct Case
        {
            std::string text;
            std::string expected;
        };
        // In ".ы.ы," the '.' and ',' inside the word are layout keys as well and become '/' and
        // '?'; in ".. ." the second '.' is the whole word and the '.' after the space stays.
        const Case cases[] = {
            {Ansi(u".ыуы 1"), "/ses 1"},
            {Ansi(u".Ы"), "/S"},
            {Ansi(u".шеуь"), "/item"},
            // Only up to the first space; the rest stays as typed.
            {Ansi(u".ьу ыуы ыуы"), "/me " + Ansi(u"ыуы ыуы")},
            // Bytes of the word without a partner stay.
            {Ansi(u".ф1ф-ё"), "/a1a-" + Ansi(u"ё")},
            {Ansi(u".ы.ы,"), "/s/s?"},
            {Ansi(u".. ."), "// ."},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(ChatLayoutRepair::Repair(c.text), c.expected) << c.expected;
        }
    }

    TEST(ChatLayoutRepairTest, OtherTextsStayAsTheyAre)
    {
        // Each text misses one condition: it is empty or a bare '.'; the byte after '.' has no
        // partner ('h', a space, '1', 'ё'); it already starts with '/'; or its '.' is not the
        // first byte.
        const std::string texts[] = {
            "",
            ".",
            ".hello",
            "/ses 1",
            ". ыуы",
            ".1ыуы",
            Ansi(u"ыуы"),
            Ansi(u"привет.ыуы"),
            Ansi(u" .ыуы"),
            Ansi(u".ёыуы"),
        };
        for (const std::string& text : texts)
        {
            EXPECT_EQ(ChatLayoutRepair::Repair(text), text) << text;
        }
    }
}
