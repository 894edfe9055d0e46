/*
 * These tests pin how String converts between its code points and byte encodings, and how Buffer,
 * String growth, searching and fmt formatting behave. Decode cases feed raw bytes and compare
 * View() against the exact expected code points. Encode cases compare the whole Buffer, zero fill
 * included, so the allocated size is part of the contract. ANSI tests run under the StringAnsi
 * fixture, which fixes the simulated host code page and restores the previous one afterwards.
 */
#include "Host/Sim/SimCodePage.h"
#include "Shared/Public/Buffer.h"
#include "Shared/Public/String.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using Bytes = std::vector<std::uint8_t>;
    using ::testing::StrEq;
    using ::testing::ThrowsMessage;

    // An Encoding value that every entry point is expected to reject with its own runtime_error
    // message.
    constexpr Encoding kInvalidEncoding = static_cast<Encoding>(9);

    // Copies all Size() bytes, so the comparisons cover the trailing zero fill as well as the
    // text.
    Bytes ToBytes(const Buffer& buffer)
    {
        return Bytes(buffer.Data(), buffer.Data() + buffer.Size());
    }

    String DecodeBytes(const Bytes& bytes, Encoding encoding)
    {
        return String::Decode(bytes.data(), bytes.size(), encoding);
    }

    // ASCII, Cyrillic, CJK and a code point outside the basic plane.
    const String kMixed = U"Hi, Привет 世界 \U0001F600!";

    // In the cases below, Wide and Utf16 both write and read 16-bit units low byte first, like
    // Utf16LE.
    const std::vector<Encoding> kUnicodeEncodings = {
        Encoding::Wide,    Encoding::Utf8,  Encoding::Utf16,   Encoding::Utf16BE,
        Encoding::Utf16LE, Encoding::Utf32, Encoding::Utf32BE, Encoding::Utf32LE,
    };

    struct DecodeCase
    {
        const char* name;
        Encoding encoding;
        Bytes bytes;
        std::u32string expected;
    };

    TEST(StringDecode, DecodesEveryUnicodeEncodingAndRecoversFromInvalidInput)
    {
        // An unpaired UTF-16 surrogate is decoded as its raw value, whereas UTF-8 bytes that
        // encode a surrogate become U+FFFD. After bad input the U+FFFD count is not one per byte:
        // C3 28 yields a single U+FFFD, and the 0x28 is not decoded.
        const std::vector<DecodeCase> cases = {
            {"UTF-8 multi-byte", Encoding::Utf8, {0xD0, 0x9F, 0xE4, 0xB8, 0x96, 0xF0, 0x9F, 0x98, 0x80},
             U"П世\U0001F600"},
            {"UTF-8 broken pair consumes the next byte", Encoding::Utf8, {0xC3, 0x28}, U"\uFFFD"},
            {"UTF-8 stops at a zero byte", Encoding::Utf8, {0x41, 0x00, 0x42}, U"A"},
            {"UTF-8 incomplete tail is dropped", Encoding::Utf8, {0x41, 0xE2, 0x82}, U"A"},
            {"UTF-8 encoded surrogate", Encoding::Utf8, {0xED, 0xA0, 0x80}, U"\uFFFD\uFFFD"},
            {"UTF-8 overlong", Encoding::Utf8, {0xC0, 0x80, 0x41}, U"\uFFFD\uFFFDA"},
            {"UTF-8 above U+10FFFF", Encoding::Utf8, {0xF4, 0x90, 0x80, 0x80}, U"\uFFFD\uFFFD\uFFFD"},
            {"UTF-8 stray continuation", Encoding::Utf8, {0x80, 0x41}, U"\uFFFDA"},
            {"UTF-16 pair", Encoding::Utf16, {0x3D, 0xD8, 0x00, 0xDE}, U"\U0001F600"},
            {"UTF-16BE pair", Encoding::Utf16BE, {0xD8, 0x3D, 0xDE, 0x00}, U"\U0001F600"},
            {"UTF-16LE stops at a zero unit", Encoding::Utf16LE, {0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, U"A"},
            {"Wide ignores an odd last byte", Encoding::Wide, {0x41, 0x00, 0x42}, U"A"},
            {"Wide shorter than one unit", Encoding::Wide, {0x41}, U""},
            {"UTF-16 high surrogate as the last unit", Encoding::Utf16, {0x41, 0x00, 0x3D, 0xD8}, U"A\xD83D"},
            {"UTF-16 high surrogate before a plain unit", Encoding::Utf16, {0x3D, 0xD8, 0x41, 0x00}, U"\xD83D" U"A"},
            {"UTF-16 lone low surrogate", Encoding::Utf16BE, {0xDC, 0x00, 0x00, 0x41}, U"\xDC00" U"A"},
            {"UTF-32", Encoding::Utf32, {0x00, 0xF6, 0x01, 0x00, 0x1F, 0x04, 0x00, 0x00}, U"\U0001F600П"},
            {"UTF-32BE", Encoding::Utf32BE, {0x00, 0x01, 0xF6, 0x00}, U"\U0001F600"},
            {"UTF-32LE stops at a zero unit", Encoding::Utf32LE, {0x41, 0, 0, 0, 0, 0, 0, 0, 0x42, 0, 0, 0}, U"A"},
            {"UTF-32 ignores a partial last unit", Encoding::Utf32, {0x41, 0, 0, 0, 0x42, 0, 0}, U"A"},
        };
        for (const DecodeCase& c : cases)
        {
            SCOPED_TRACE(c.name);
            // The test compares code point sequences exactly, so an unpaired surrogate or an extra
            // U+FFFD is caught.
            EXPECT_EQ(DecodeBytes(c.bytes, c.encoding).View(), c.expected);
        }
    }

    // The well-formed starts of UTF-8 sequences: lead byte range, second byte
    // range and sequence length.
    struct WellFormedStart
    {
        std::uint8_t leadFirst, leadLast, secondFirst, secondLast;
        std::size_t length;
    };

    // No row covers the lead bytes 0x80–0xC1 or 0xF5–0xFF, so any sequence starting with one of
    // them must begin with U+FFFD.
    constexpr WellFormedStart kWellFormed[] = {
        {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
        {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
        {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
    };

    // The second byte starts at 0x01 because a zero byte ends decoding. For example, E0 9F matches
    // no row because E0 needs A0–BF, so decoding must start with U+FFFD. F4 8F matches the last
    // row, is padded to F4 8F BF BF and must decode to a real code point.
    TEST(StringDecode, Utf8AcceptsExactlyTheWellFormedByteSequences)
    {
        for (int lead = 0x80; lead <= 0xFF; ++lead)
        {
            for (int second = 0x01; second <= 0xFF; ++second)
            {
                std::size_t length = 0;
                for (const WellFormedStart& start : kWellFormed)
                {
                    if (lead >= start.leadFirst && lead <= start.leadLast && second >= start.secondFirst &&
                        second <= start.secondLast)
                    {
                        length = start.length;
                    }
                }
                Bytes bytes = {static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(second)};
                // Pads a well-formed start with 0xBF continuation bytes up to its full length. A
                // length of 0 keeps the two bytes as they are.
                bytes.resize(std::max<std::size_t>(length, 2), 0xBF);
                const String decoded = DecodeBytes(bytes, Encoding::Utf8);
                // Each input starts with a nonzero byte, so the decoder has to produce at least
                // one code point. This check also keeps decoded[0] valid.
                ASSERT_FALSE(decoded.Empty());
                EXPECT_EQ(decoded[0] != U'\uFFFD', length != 0) << std::hex << lead << ' ' << second;
            }
        }
    }

    struct EncodeCase
    {
        const char* name;
        Encoding encoding;
        std::u32string text;
        Bytes expected; // the whole buffer, zero fill included
    };

    TEST(StringEncode, WritesTextThenZeroFillToTheAllocatedSize)
    {
        // The buffer sizes are pinned here. UTF-8 takes 5n+1 bytes: 4 code points give 21 and an
        // empty text gives 1. UTF-16 and UTF-32 take 4n+4 bytes: 1 code point gives 8, 2 give 12
        // and 0 give 4. Above U+10FFFF, UTF-8 skips the value, UTF-16 writes U+FFFD and UTF-32
        // writes the raw value. A lone surrogate becomes ED A0 80 in UTF-8, although decoding
        // those bytes gives two U+FFFD.
        const std::vector<EncodeCase> cases = {
            {"UTF-8 one to four bytes", Encoding::Utf8, U"Aп世\U0001F600",
             {0x41, 0xD0, 0xBF, 0xE4, 0xB8, 0x96, 0xF0, 0x9F, 0x98, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
            {"UTF-8 surrogate", Encoding::Utf8, U"\xD800", {0xED, 0xA0, 0x80, 0, 0, 0}},
            {"UTF-8 skips above U+10FFFF", Encoding::Utf8, U"\x110000" U"A", {0x41, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
            {"UTF-8 empty", Encoding::Utf8, U"", {0}},
            {"UTF-16 pair", Encoding::Utf16, U"\U0001F600", {0x3D, 0xD8, 0x00, 0xDE, 0, 0, 0, 0}},
            {"UTF-16BE pair", Encoding::Utf16BE, U"\U0001F600", {0xD8, 0x3D, 0xDE, 0x00, 0, 0, 0, 0}},
            {"Wide surrogate", Encoding::Wide, U"\xD800", {0xFD, 0xFF, 0, 0, 0, 0, 0, 0}},
            {"UTF-16LE above U+10FFFF", Encoding::Utf16LE, U"\x110000", {0xFD, 0xFF, 0, 0, 0, 0, 0, 0}},
            {"UTF-16 empty", Encoding::Utf16, U"", {0, 0, 0, 0}},
            {"UTF-32", Encoding::Utf32, U"\U0001F600", {0x00, 0xF6, 0x01, 0x00, 0, 0, 0, 0}},
            {"UTF-32BE", Encoding::Utf32BE, U"\U0001F600A", {0x00, 0x01, 0xF6, 0x00, 0, 0, 0, 0x41, 0, 0, 0, 0}},
            {"UTF-32LE keeps any value", Encoding::Utf32LE, U"\xD800", {0x00, 0xD8, 0, 0, 0, 0, 0, 0}},
        };
        for (const EncodeCase& c : cases)
        {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(ToBytes(String(c.text).Encode(c.encoding)), c.expected);
        }
    }

    // The round trip works even though the buffer includes its zero fill, because decoding stops
    // at the first zero unit. kMixed holds a code point outside the basic plane, so UTF-16
    // surrogate pairs are exercised.
    TEST(StringEncode, RoundTripsThroughEveryUnicodeEncoding)
    {
        for (const Encoding encoding : kUnicodeEncodings)
        {
            SCOPED_TRACE(static_cast<int>(encoding));
            const Buffer encoded = kMixed.Encode(encoding);
            EXPECT_EQ(String::Decode(encoded.Data(), encoded.Size(), encoding), kMixed);
        }
    }

    TEST(StringEncode, RoundTripsEveryScalarValueThroughUtf8AndUtf16)
    {
        String all;
        // Starts at 1 because a zero code point would end decoding, and skips the surrogates,
        // which UTF-8 does not round-trip.
        for (char32_t c = 1; c <= 0x10FFFF; ++c)
        {
            if (c < 0xD800 || c > 0xDFFF)
            {
                all += c;
            }
        }
        for (const Encoding encoding : {Encoding::Utf8, Encoding::Utf16BE})
        {
            SCOPED_TRACE(static_cast<int>(encoding));
            const Buffer encoded = all.Encode(encoding);
            // EXPECT_TRUE reports only the failed comparison and does not print a text of over a
            // million code points.
            EXPECT_TRUE(String::Decode(encoded.Data(), encoded.Size(), encoding) == all);
        }
    }

    TEST(StringEncoding, RejectsUnknownEncodingsWithTheirOwnMessages)
    {
        const Bytes bytes = {0x41, 0x00};
        EXPECT_THAT([&] { DecodeBytes(bytes, kInvalidEncoding); },
                    ThrowsMessage<std::runtime_error>(StrEq("Got invalid encoding in String::Decode()")));
        EXPECT_THAT([] { String(U"A").Encode(kInvalidEncoding); },
                    ThrowsMessage<std::runtime_error>(StrEq("Got invalid encoding in String::Encode()")));

        // Narrow std::string conversions are rejected for 16- and 32-bit encodings as well as for
        // the invalid value. Utf8 and Ansi are the encodings the other tests convert with
        // successfully.
        for (const Encoding encoding : {Encoding::Wide, Encoding::Utf16, Encoding::Utf32LE, kInvalidEncoding})
        {
            SCOPED_TRACE(static_cast<int>(encoding));
            EXPECT_THAT([&] { String("A", encoding); },
                        ThrowsMessage<std::runtime_error>(StrEq(
                            "Invalid encoding passed when trying to convert STL string to 'String' (for 'char')")));
            EXPECT_THAT([&] { String(U"A").ToString(encoding); },
                        ThrowsMessage<std::runtime_error>(StrEq(
                            "Invalid encoding passed when trying to convert 'String' to STL string (for 'char')")));
        }
    }

    TEST(StringConversion, NarrowAndWideTextEndsAtTheFirstZero)
    {
        const std::string utf8 = "Hi, Привет 世界 \xF0\x9F\x98\x80!";
        EXPECT_EQ(String(utf8, Encoding::Utf8), kMixed);
        EXPECT_EQ(kMixed.ToString(Encoding::Utf8), utf8);
        EXPECT_EQ(String(std::u32string_view(U"ab\0c", 4)).ToString(Encoding::Utf8), "ab");
        // Code points above U+10FFFF are dropped when converting to a UTF-8 std::string, as in
        // Encode.
        EXPECT_EQ(String(U"a\x110000" U"b").ToString(Encoding::Utf8), "ab");

        const std::u16string wide = u"Hi, Привет 世界 \xD83D\xDE00!";
        EXPECT_EQ(String(wide), kMixed);
        EXPECT_EQ(kMixed.ToWide(), wide);
        EXPECT_EQ(String(std::u32string_view(U"ab\0c", 4)).ToWide(), u"ab");
        EXPECT_EQ(String(std::u16string_view(u"a\0b", 3)), String(U"a"));
    }

    TEST(StringText, ConcatenatesAndAppendsToItself)
    {
        String text = U"ab";
        // Appending a String to itself appends its current two code points, giving "abab" before
        // the 'c'.
        text += text;
        text += U'c';
        EXPECT_EQ(text, String(U"ababc"));
        EXPECT_EQ(String(U"При") + String(U"вет"), String(U"Привет"));
        EXPECT_EQ(String() + String(), String());
    }

    TEST(StringText, GrowsToNeededSizeOrTwiceTheCapacity)
    {
        // Growth takes the larger of the needed size and twice the capacity. From 0, "abc" needs
        // 3, giving 3. Adding 'd' needs 4 and doubling gives 6, giving 6. Adding 12 more needs 16
        // and doubling gives 12, giving 16.
        String text;
        text += String(U"abc");
        EXPECT_EQ(text.Capacity(), 3u);
        text += U'd';
        EXPECT_EQ(text.Capacity(), 6u);
        text += String(U"efghijklmnop");
        EXPECT_EQ(text.Capacity(), 16u);
        EXPECT_EQ(text, String(U"abcdefghijklmnop"));
    }

    TEST(StringText, SplitsAtACodePoint)
    {
        const String line = U"/tp Привет мир";
        // Find and Substring count code points, not bytes. The second space is at 10, which is
        // "/tp" plus the space plus six Cyrillic letters.
        const std::size_t space = line.Find(U' ');
        ASSERT_EQ(space, 3u);
        EXPECT_EQ(line.Substring(0, space), String(U"/tp"));
        EXPECT_EQ(line.Substring(space + 1), String(U"Привет мир"));
        EXPECT_EQ(line.Find(U' ', space + 1), 10u);
        EXPECT_EQ(line.Find(U'x'), String::npos);
        // A start position at or past the end finds nothing rather than throwing.
        EXPECT_EQ(line.Find(U'/', line.Size()), String::npos);
        // The length is clamped to what remains, but a start past Size() throws out_of_range.
        EXPECT_EQ(line.Substring(11, 100), String(U"мир"));
        EXPECT_EQ(line.Substring(line.Size()), String());
        EXPECT_THROW(line.Substring(line.Size() + 1), std::out_of_range);
    }

    TEST(StringFormat, WritesUtf8WithStringFormatOptions)
    {
        // The formatter writes UTF-8 and honours the usual string specs: width, alignment and the
        // debug form "?" that quotes and escapes.
        EXPECT_EQ(fmt::format("[{}]", String(U"Привет \U0001F600")), "[Привет \xF0\x9F\x98\x80]");
        EXPECT_EQ(fmt::format("{:>4}", String(U"ab")), "  ab");
        EXPECT_EQ(fmt::format("{:?}", String(U"say \"hi\"\n")), R"("say \"hi\"\n")");
    }

    TEST(BufferTest, WritesInsideAndRejectsEverythingPastTheEnd)
    {
        Buffer buffer(8);
        // The bytes come out lowest first, and Read at offset 5 sees bytes 2 and 3 as 0x0302.
        buffer.Write<std::uint32_t>(4, 0x04030201u);
        EXPECT_EQ(ToBytes(buffer), (Bytes{0, 0, 0, 0, 1, 2, 3, 4}));
        EXPECT_EQ(buffer.Read<std::uint16_t>(5), 0x0302u);

        // A 4-byte write must fit: offset 5 needs 9 of 8 bytes. The offset SIZE_MAX-1 plus 4 wraps
        // around to 2, and it must still be rejected. The unchanged bytes afterwards show that no
        // failed write touched the buffer.
        for (const std::size_t offset : {std::size_t{5}, std::size_t{8}, std::size_t{9}, static_cast<std::size_t>(-2)})
        {
            SCOPED_TRACE(offset);
            EXPECT_THAT([&] { buffer.Write<std::uint32_t>(offset, 0u); },
                        ThrowsMessage<std::out_of_range>(StrEq("offset in Buffer is out of range")));
        }
        EXPECT_EQ(ToBytes(buffer), (Bytes{0, 0, 0, 0, 1, 2, 3, 4}));

        const Buffer copy = buffer;
        Buffer moved = std::move(buffer);
        EXPECT_EQ(ToBytes(moved), ToBytes(copy));
        // A copy keeps its own bytes, while the moved-from Buffer is left with size 0.
        EXPECT_EQ(buffer.Size(), 0u);
    }

    // The simulated host converts with iconv; these tests pin the code page.
    class StringAnsi : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The current page is saved and restored in TearDown, so tests outside this fixture
            // keep whatever code page was set before.
            previous_ = host::sim::AnsiCodePage();
            host::sim::SetAnsiCodePage("CP1251");
        }

        void TearDown() override
        {
            host::sim::SetAnsiCodePage(previous_);
        }

    private:
        std::string previous_;
    };

    TEST_F(StringAnsi, RoundTripsCyrillicThroughTheCodePage)
    {
        const Bytes privet = {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2};
        const String text = U"Привет";

        // 2n + 1 wide units are converted: the text and then zeros.
        Bytes expected = privet;
        expected.resize(2 * text.Size() + 1, 0);
        EXPECT_EQ(ToBytes(text.Encode(Encoding::Ansi)), expected);
        EXPECT_EQ(text.ToString(Encoding::Ansi), std::string(privet.begin(), privet.end()));

        // The zero fill ends decoding, so the padded buffer decodes to the six letters alone.
        EXPECT_EQ(DecodeBytes(expected, Encoding::Ansi), text);
        EXPECT_EQ(String(std::string(privet.begin(), privet.end()), Encoding::Ansi), text);
    }

    TEST_F(StringAnsi, MapsWhatTheCodePageLacks)
    {
        // Each UTF-16 unit that the code page lacks becomes one '?'. 世 takes one unit and gives
        // one '?', while the emoji is a surrogate pair and gives two.
        EXPECT_EQ(String(U"Я世\U0001F600.").ToString(Encoding::Ansi), "\xDF???.");
        EXPECT_EQ(DecodeBytes({0x41, 0x98, 0xC0}, Encoding::Ansi), String(U"A\u0098А"));
        // A zero byte ends ANSI decoding, so the 0xC1 after it is not read.
        EXPECT_EQ(DecodeBytes({0xC0, 0x00, 0xC1}, Encoding::Ansi), String(U"А"));
    }

    TEST_F(StringAnsi, RoundTripsTheBytesTheCodePageLeavesUndefined)
    {
        // 0x98 is the one hole of Windows-1251: it comes back as U+0098 and
        // goes out again as 0x98. Other C1 code points are defined characters'
        // bytes in this code page, or missing from it.
        EXPECT_EQ(String(std::string("A\x98\xC0"), Encoding::Ansi).ToString(Encoding::Ansi), "A\x98\xC0");
        EXPECT_EQ(String(U"\u0098\u0080").ToString(Encoding::Ansi), "\x98?");
    }

    TEST_F(StringAnsi, RefusesAnUnknownCodePage)
    {
        // A failed switch throws and leaves the previous code page in effect.
        EXPECT_THROW(host::sim::SetAnsiCodePage("NO-SUCH-CODEPAGE"), std::runtime_error);
        EXPECT_EQ(host::sim::AnsiCodePage(), "CP1251");
    }
}
