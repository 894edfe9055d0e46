#include "Client/Private/UI/JsCallText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{
    // Builds a call of f with one text argument, giving f("...").
    std::string OneText(std::u32string_view codePoints)
    {
        return JsCallText("f").Text(codePoints).Finish();
    }

    TEST(JsCallTextTest, ArgumentsAreJoinedWithCommasWithoutSpaces)
    {
        EXPECT_EQ(JsCallText("API.f").Finish(), "API.f()");
        EXPECT_EQ(JsCallText("API.setPlayerAmmo").Unsigned(30).Unsigned(90).Finish(), "API.setPlayerAmmo(30,90)");
        EXPECT_EQ(JsCallText("API.addNotification")
                      .Utf8Text("info")
                      .Text(String(U"T"))
                      .Text(U"m")
                      .Unsigned(5000)
                      .Finish(),
                  R"(API.addNotification("info","T","m",5000))");
        EXPECT_EQ(JsCallText("g").Boolean(true).Float(1.5f).Utf8TextList({"a"}).Json({1, 2}).Finish(),
                  R"(g(true,1.5,["a"],[1,2]))");
    }

    TEST(JsCallTextTest, NumbersAndBooleans)
    {
        struct Case
        {
            float value;
            const char* expected;
        };
        // Floats use the fewest digits that read back as the same float (0.1f gives 0.1, the
        // largest float 3.4028235e+38). Very large or small values take exponent form, and NaN and
        // the infinities use their JavaScript names.
        const Case floats[] = {
            {100.0f, "100"},
            {12.5f, "12.5"},
            {0.1f, "0.1"},
            {0.0f, "0"},
            {-0.0f, "-0"},
            {-3.25f, "-3.25"},
            {16777216.0f, "16777216"},
            {1e20f, "1e+20"},
            {1e-5f, "1e-05"},
            {std::numeric_limits<float>::max(), "3.4028235e+38"},
            {std::numeric_limits<float>::quiet_NaN(), "NaN"},
            {std::numeric_limits<float>::infinity(), "Infinity"},
            {-std::numeric_limits<float>::infinity(), "-Infinity"},
        };
        for (const Case& c : floats)
        {
            EXPECT_EQ(JsCallText("f").Float(c.value).Finish(), std::string("f(") + c.expected + ")") << c.expected;
        }

        EXPECT_EQ(JsCallText("f").Unsigned(0).Finish(), "f(0)");
        // The largest 32-bit unsigned value comes out in full, not as a negative number.
        EXPECT_EQ(JsCallText("f").Unsigned(4294967295u).Finish(), "f(4294967295)");
        EXPECT_EQ(JsCallText("f").Boolean(true).Boolean(false).Finish(), "f(true,false)");
    }

    TEST(JsCallTextTest, TextsKeepPrintableAsciiAndEscapeEverythingElse)
    {
        struct Case
        {
            const char* name;
            std::u32string text;
            const char* expected;
        };
        const std::vector<Case> cases = {
            {"empty", U"", R"(f(""))"},
            {"printable ASCII", U" ~Az09!{}'`$", R"(f(" ~Az09!{}'`$"))"},
            {"quote, backslash, Cyrillic", U"a\"b\\c\u041F", R"(f("a\"b\\c\u{41F}"))"},
            {"line breaks and tab", U"a\nb\r\t", R"(f("a\u{A}b\u{D}\u{9}"))"},
            {"zero and DEL", std::u32string(U"\0\x7F", 2), R"(f("\u{0}\u{7F}"))"},
            {"line separators", U"\u2028\u2029", R"(f("\u{2028}\u{2029}"))"},
            {"upper-case hex", U"\u00e9\u00ff\uabcd", R"(f("\u{E9}\u{FF}\u{ABCD}"))"},
            {"outside the basic plane", U"\U0001F600\U0010FFFF", R"(f("\u{1F600}\u{10FFFF}"))"},
            {"lone surrogate", std::u32string(1, char32_t{0xD800}), R"(f("\u{D800}"))"},
            {"beyond Unicode", std::u32string(1, char32_t{0x110000}), R"(f("\u{FFFD}"))"},
            {"closing the call", U"\");alert(1);(\"", R"(f("\");alert(1);(\""))"},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(OneText(c.text), c.expected) << c.name;
        }
    }

    TEST(JsCallTextTest, Utf8TextsAreDecodedFirst)
    {
        struct Case
        {
            const char* name;
            std::string utf8;
            const char* expected;
        };
        const std::vector<Case> cases = {
            {"Cyrillic", "Иван", R"(f("\u{418}\u{432}\u{430}\u{43D}"))"},
            {"invalid byte", "a\xFF" "b", R"(f("a\u{FFFD}b"))"},
            {"stops at a zero byte", std::string("a\0b", 3), R"(f("a"))"},
            {"quote", "\"", R"(f("\""))"},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(JsCallText("f").Utf8Text(c.utf8).Finish(), c.expected) << c.name;
        }
        // A list is written as a JavaScript array of escaped literals; an empty list gives [].
        EXPECT_EQ(JsCallText("f").Utf8TextList({}).Finish(), "f([])");
        EXPECT_EQ(JsCallText("f").Utf8TextList({"Anna", "Ж", "\\"}).Finish(), R"(f(["Anna","\u{416}","\\"]))");
    }

    TEST(JsCallTextTest, JsonIsCompactAndKeepsUtf8)
    {
        // The dump has no spaces and keys in sorted order. UTF-8 stays as raw bytes and
        // "</script>" is not escaped; only the quote gets a backslash.
        const nlohmann::json value = {{"name", "Иван"}, {"ids", {1, 2}}, {"quote", "\"</script>"}};
        EXPECT_EQ(JsCallText("f").Json(value).Finish(),
                  "f({\"ids\":[1,2],\"name\":\"Иван\",\"quote\":\"\\\"</script>\"})");
        EXPECT_EQ(JsCallText("f").Json(nlohmann::json::array()).Finish(), "f([])");
    }

    TEST(JsCallTextTest, InvalidUtf8InJsonThrowsAndLeavesTheCallAsItWas)
    {
        // The argument written before the failed Json stays, and no stray comma or partial text
        // from the failure appears before the next argument.
        JsCallText call("f");
        call.Unsigned(1);
        EXPECT_THROW(call.Json(nlohmann::json::array({"ok", "bad\xFF"})), nlohmann::json::type_error);
        EXPECT_EQ(call.Unsigned(2).Finish(), "f(1,2)");
    }

    TEST(JsCallTextTest, DiscardedJsonThrowsAndLeavesTheCallAsItWas)
    {
        JsCallText call("f");
        call.Unsigned(1);
        // parse with exceptions off returns a discarded value for broken input; that value and one
        // built directly as discarded both make Json throw.
        EXPECT_THROW(call.Json(nlohmann::json::parse("{", nullptr, false)), nlohmann::json::type_error);
        EXPECT_THROW(call.Json(nlohmann::json(nlohmann::json::value_t::discarded)), nlohmann::json::type_error);
        EXPECT_EQ(call.Unsigned(2).Finish(), "f(1,2)");
    }

    // Reads one double-quoted literal as the page would and returns its code
    // points, or nothing if the text is not exactly one literal made of
    // printable ASCII.
    std::optional<std::u32string> ReadLiteral(std::string_view text)
    {
        // The first byte must be the opening quote, and fewer than two bytes cannot hold both
        // quotes.
        if (text.size() < 2 || text.front() != '"')
        {
            return std::nullopt;
        }
        std::u32string out;
        std::size_t i = 1;
        while (i < text.size())
        {
            const char c = text[i];
            // Bytes 0x80 and up are refused too: they come out negative if char is signed, or
            // above 126 if it is not.
            if (c < 32 || c > 126)
            {
                return std::nullopt;
            }
            if (c == '"')
            {
                // An unescaped quote ends the literal and must be the last byte; anything after it
                // means the text broke out early.
                return i + 1 == text.size() ? std::optional(out) : std::nullopt;
            }
            if (c != '\\')
            {
                out.push_back(static_cast<char32_t>(c));
                ++i;
                continue;
            }
            if (i + 1 >= text.size())
            {
                return std::nullopt;
            }
            const char escaped = text[i + 1];
            if (escaped == '"' || escaped == '\\')
            {
                out.push_back(static_cast<char32_t>(escaped));
                i += 2;
                continue;
            }
            if (escaped != 'u' || i + 2 >= text.size() || text[i + 2] != '{')
            {
                return std::nullopt;
            }
            const std::size_t close = text.find('}', i + 3);
            if (close == std::string_view::npos || close == i + 3)
            {
                return std::nullopt;
            }
            const std::string hex(text.substr(i + 3, close - i - 3));
            // Lower-case digits are refused, matching the upper-case hex the writer is expected to
            // produce.
            if (hex.find_first_not_of("0123456789ABCDEF") != std::string::npos)
            {
                return std::nullopt;
            }
            const unsigned long codePoint = std::stoul(hex, nullptr, 16);
            // Code points above the Unicode range are refused, so the writer's U+FFFD replacement
            // is required for the round trip.
            if (codePoint > 0x10FFFF)
            {
                return std::nullopt;
            }
            out.push_back(static_cast<char32_t>(codePoint));
            i = close + 1;
        }
        // Reached only when the bytes run out before a closing quote.
        return std::nullopt;
    }

    TEST(JsCallTextTest, NoTextEndsItsLiteralEarly)
    {
        // A fixed seed makes every run draw the same 2000 texts.
        std::mt19937 random(20240611);
        // Weighted towards the characters that matter to the literal.
        const std::vector<char32_t> special = {U'"', U'\\', U'\n', U'\r', 0, 0x7F, 0x2028, 0x2029, U'}', U'{', U'u'};
        // Five kinds of character are drawn equally often: the listed specials, printable ASCII,
        // control codes, the rest of the basic plane (surrogates included), and 0x10000 to
        // 0x10FFFF.
        std::uniform_int_distribution<int> kind(0, 4);
        std::uniform_int_distribution<std::size_t> length(0, 24);
        for (int round = 0; round < 2000; ++round)
        {
            std::u32string text;
            const std::size_t size = length(random);
            for (std::size_t i = 0; i < size; ++i)
            {
                switch (kind(random))
                {
                case 0:
                    text.push_back(special[random() % special.size()]);
                    break;
                case 1:
                    text.push_back(static_cast<char32_t>(32 + random() % 95));
                    break;
                case 2:
                    text.push_back(static_cast<char32_t>(random() % 32));
                    break;
                case 3:
                    text.push_back(static_cast<char32_t>(0x80 + random() % 0xFF80));
                    break;
                default:
                    text.push_back(static_cast<char32_t>(0x10000 + random() % 0x100000));
                    break;
                }
            }
            const std::string call = OneText(text);
            ASSERT_EQ(call.substr(0, 2), "f(");
            ASSERT_EQ(call.back(), ')');
            // Strips "f(" and the final ")" so that only the literal is left for the reader.
            const std::optional<std::u32string> read = ReadLiteral(std::string_view(call).substr(2, call.size() - 3));
            ASSERT_TRUE(read.has_value()) << call;
            // Reading the literal back must give exactly the input, so escaping neither loses nor
            // adds a code point.
            EXPECT_EQ(*read, text) << call;
        }
    }
}
