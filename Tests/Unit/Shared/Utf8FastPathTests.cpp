// The UTF-8 conversions take whole blocks of ASCII at a time. These cases put
// every kind of byte and code point at every position around the blocks, and
// hold each block implementation to the same answers.
#include "Shared/Public/AsciiBlock.h"
#include "Shared/Public/String.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    // `count` printable ASCII characters, none of them zero.
    std::string Ascii(std::size_t count)
    {
        // Printable characters with no zero byte, so no run of any length stops early.
        static constexpr std::string_view kPattern = "The quick brown fox, 0123456789! ~";
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
        {
            text += kPattern[i % kPattern.size()];
        }
        return text;
    }

    std::u32string Wide(const std::string& ascii)
    {
        // For ASCII, widening each byte to char32_t gives the same code point.
        return std::u32string(ascii.begin(), ascii.end());
    }

    Bytes ToBytes(const std::string& text)
    {
        return Bytes(text.begin(), text.end());
    }

    struct BlockImplementation
    {
        const char* name;
        // Each function converts one block of asciiblock::kSize units and returns how many leading
        // units are plain ASCII.
        unsigned (*widen)(const std::uint8_t*, char32_t*);
        unsigned (*narrow)(const char32_t*, std::uint8_t*);
    };

    // The SSE2 entry exists only when the compiler defines __SSE2__. Every build tests the
    // portable one, and both must give identical results.
    const std::vector<BlockImplementation> kImplementations = {
        {"portable", &asciiblock::portable::Widen, &asciiblock::portable::Narrow},
#if defined(__SSE2__)
        {"sse2", &asciiblock::sse2::Widen, &asciiblock::sse2::Narrow},
#endif
    };

    TEST(AsciiBlock, WidenCountsThePlainAsciiBytesAndWritesAllSixteen)
    {
        // Bytes that stop a run: the end of the text and everything that is
        // not ASCII; and the edges of the plain range, which do not.
        struct Case
        {
            std::uint8_t byte;
            bool stops;
        };
        // A zero byte stops widening, while 0x01 and 0x7F do not. Bytes from 0x80 upwards all stop
        // it.
        const Case cases[] = {{0x00, true}, {0x80, true}, {0xBF, true}, {0xD0, true}, {0xFF, true},
                              {0x01, false}, {0x7F, false}};
        for (const BlockImplementation& implementation : kImplementations)
        {
            for (const Case& c : cases)
            {
                for (unsigned position = 0; position < asciiblock::kSize; ++position)
                {
                    SCOPED_TRACE(testing::Message() << implementation.name << " byte " << int(c.byte) << " at "
                                                    << position);
                    Bytes block = ToBytes(Ascii(asciiblock::kSize));
                    block[position] = c.byte;
                    char32_t wide[asciiblock::kSize] = {};
                    // The result is the position of the stopping byte, so 0xD0 placed at position
                    // 5 gives 5. Every unit is still written as the byte's value, the stopping
                    // byte and those after it included.
                    EXPECT_EQ(implementation.widen(block.data(), wide), c.stops ? position : asciiblock::kSize);
                    EXPECT_EQ(std::u32string(wide, asciiblock::kSize), std::u32string(block.begin(), block.end()));
                }
            }
        }
    }

    TEST(AsciiBlock, NarrowCountsTheAsciiCodePointsAndWritesTheirBytes)
    {
        // 0x100 and 0x80000041 have an ASCII low byte and must still stop;
        // the zero code point is ASCII.
        struct Case
        {
            char32_t codePoint;
            bool stops;
        };
        // A zero code point does not stop narrowing, unlike a zero byte in Widen. Any value of
        // 0x80 or above must stop it, whatever its low byte.
        const Case cases[] = {{0x80, true},         {0x100, true}, {0x41F, true}, {0x1F600, true},
                              {0x80000041, true},   {0xFFFFFFFF, true}, {0x00, false}, {0x7F, false}};
        for (const BlockImplementation& implementation : kImplementations)
        {
            for (const Case& c : cases)
            {
                for (unsigned position = 0; position < asciiblock::kSize; ++position)
                {
                    SCOPED_TRACE(testing::Message() << implementation.name << " code point " << std::hex
                                                    << std::uint32_t(c.codePoint) << std::dec << " at " << position);
                    std::u32string block = Wide(Ascii(asciiblock::kSize));
                    block[position] = c.codePoint;
                    std::uint8_t narrow[asciiblock::kSize] = {};
                    const unsigned ascii = implementation.narrow(block.data(), narrow);
                    // ASSERT rather than EXPECT because the loop below relies on the count. Only
                    // the bytes before the stop are checked.
                    ASSERT_EQ(ascii, c.stops ? position : asciiblock::kSize);
                    for (unsigned k = 0; k < ascii; ++k)
                    {
                        EXPECT_EQ(narrow[k], block[k]) << k;
                    }
                }
            }
        }
    }

    // One sequence placed between ASCII runs of every length around a block.
    struct DecodeCase
    {
        const char* name;
        Bytes bytes;
        std::u32string decoded;
        // When it is set, neither the sequence's ASCII tail nor anything after it appears in the
        // decoded text.
        bool endsText; // nothing after the sequence is decoded
    };

    TEST(StringUtf8FastPath, DecodesEverySequenceAtEveryPositionAroundTheBlocks)
    {
        const std::vector<DecodeCase> cases = {
            {"zero byte", {0x00}, U"", true},
            {"two-byte minimum", {0xC2, 0x80}, U"\u0080", false},
            {"Cyrillic", {0xD0, 0x9F}, U"П", false},
            {"two-byte maximum", {0xDF, 0xBF}, U"\u07FF", false},
            {"three bytes", {0xE2, 0x82, 0xAC}, U"€", false},
            {"four bytes", {0xF0, 0x9F, 0x98, 0x80}, U"\U0001F600", false},
            {"lead without continuation consumes the next byte", {0xC3, 0x28}, U"\uFFFD", false},
            {"lead before a zero byte", {0xD0, 0x00}, U"", true},
            {"overlong lead", {0xC1, 0xBF}, U"\uFFFD\uFFFD", false},
            {"stray continuation", {0x80}, U"\uFFFD", false},
            {"encoded surrogate", {0xED, 0xA0, 0x80}, U"\uFFFD\uFFFD", false},
        };
        for (const DecodeCase& c : cases)
        {
            // Prefixes of 0 to 2*kSize+3 bytes put the sequence at every offset inside the first
            // two blocks and just past them.
            for (std::size_t before = 0; before <= 2 * asciiblock::kSize + 3; ++before)
            {
                // Tails of 20, 5 and 0 bytes put after the sequence a run longer than a block, a
                // short run, or nothing.
                for (const std::string& after : {Ascii(20), Ascii(5), std::string()})
                {
                    SCOPED_TRACE(testing::Message() << c.name << " after " << before << " ASCII bytes, "
                                                    << after.size() << " after it");
                    const std::string prefix = Ascii(before);
                    Bytes bytes = ToBytes(prefix);
                    bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
                    bytes.insert(bytes.end(), after.begin(), after.end());

                    std::u32string expected = Wide(prefix) + c.decoded;
                    if (!c.endsText)
                    {
                        expected += Wide(after);
                    }
                    EXPECT_EQ(String::Decode(bytes.data(), bytes.size(), Encoding::Utf8).View(), expected);
                }
            }
        }
    }

    TEST(StringUtf8FastPath, DecodingReadsNoFurtherThanTheGivenSize)
    {
        // Sizes run from 0 to three whole blocks, so every block and partial-block boundary is
        // hit.
        const std::string text = Ascii(3 * asciiblock::kSize);
        for (std::size_t size = 0; size <= text.size(); ++size)
        {
            SCOPED_TRACE(size);
            // Exactly `size` bytes on the heap, so that a read past them is
            // caught by the sanitizer build; and a sequence cut off by the end.
            const Bytes bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_EQ(String::Decode(bytes.data(), bytes.size(), Encoding::Utf8).View(), Wide(text.substr(0, size)));

            // E2 82 starts a three-byte sequence that the end cuts off, so it is dropped and the
            // output matches the plain ASCII prefix.
            Bytes cut = bytes;
            cut.push_back(0xE2);
            cut.push_back(0x82);
            EXPECT_EQ(String::Decode(cut.data(), cut.size(), Encoding::Utf8).View(), Wide(text.substr(0, size)));
        }
    }

    // One code point placed between ASCII runs of every length around a block.
    struct EncodeCase
    {
        const char* name;
        std::u32string codePoints;
        Bytes encoded;
    };

    TEST(StringUtf8FastPath, EncodesEveryCodePointAtEveryPositionAroundTheBlocks)
    {
        // U+0141 has 0x41 as its low byte and must still be encoded as two bytes. The block of
        // 0x80000041 values checks that a whole block of code points above U+10FFFF is skipped,
        // not narrowed to 'A'.
        const std::vector<EncodeCase> cases = {
            {"largest ASCII", U"\x7F", {0x7F}},
            {"Cyrillic", U"П", {0xD0, 0x9F}},
            {"three bytes", U"€", {0xE2, 0x82, 0xAC}},
            {"four bytes", U"\U0001F600", {0xF0, 0x9F, 0x98, 0x80}},
            {"surrogate", U"\xD800", {0xED, 0xA0, 0x80}},
            {"low byte looks like ASCII", U"\x141", {0xC5, 0x81}},
            {"above U+10FFFF is skipped", U"\x110041", {}},
            {"a block of skipped code points", std::u32string(asciiblock::kSize + 3, char32_t{0x80000041}), {}},
        };
        const std::string after = Ascii(20);
        for (const EncodeCase& c : cases)
        {
            for (std::size_t before = 0; before <= 2 * asciiblock::kSize + 3; ++before)
            {
                for (const std::string& tail : {after, Ascii(5), std::string()})
                {
                    SCOPED_TRACE(testing::Message() << c.name << " after " << before << " ASCII code points, "
                                                    << tail.size() << " after it");
                    const std::string prefix = Ascii(before);
                    const String text(Wide(prefix) + c.codePoints + Wide(tail));

                    Bytes expected = ToBytes(prefix);
                    expected.insert(expected.end(), c.encoded.begin(), c.encoded.end());
                    expected.insert(expected.end(), tail.begin(), tail.end());
                    EXPECT_EQ(text.ToString(Encoding::Utf8), std::string(expected.begin(), expected.end()));

                    // The buffer is zero-filled right behind the text.
                    expected.resize(5 * text.Size() + 1, 0);
                    // The buffer size counts skipped code points too. With no prefix or tail, the
                    // single skipped U+110041 still gives a 6-byte buffer of zeros.
                    const Buffer buffer = text.Encode(Encoding::Utf8);
                    EXPECT_EQ(Bytes(buffer.Data(), buffer.Data() + buffer.Size()), expected);
                }
            }
        }
    }
}
