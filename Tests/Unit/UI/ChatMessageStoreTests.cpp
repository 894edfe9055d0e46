/*
 * Tests ChatColour::FromRgb, ChatMessageStore::Split, the store's Add, At, Back, iteration and
 * bounded size, and FormatTimestamp. Split cuts a byte string at each "{RRGGBB}" colour code into
 * ChatSegment pieces, and the first piece is in the default colour even when empty. Add keeps a
 * message's colour and timestamp, plus the segments Split makes with that message colour as the
 * default. The store keeps a window of the newest messages, iterated oldest first. Helpers turn
 * (text, RGB) pairs into segments, and segments into readable text for failure messages.
 */
#include "Client/Private/UI/Chat/ChatMessageStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
    constexpr std::uint32_t kWhite = 0xFFFFFF;
    constexpr std::uint32_t kRed = 0xFF0000;
    constexpr std::uint32_t kGreen = 0x00FF00;

    // Segments as (text, RGB) pairs, for readable expectations.
    using Expected = std::vector<std::pair<std::string, std::uint32_t>>;

    // Builds the segments Split should return, each colour made by the same FromRgb the store
    // uses, so the comparison is exact.
    std::vector<ChatSegment> Segments(const Expected& expected)
    {
        std::vector<ChatSegment> segments;
        for (const auto& [text, rgb] : expected)
        {
            segments.push_back(ChatSegment{ChatColour::FromRgb(rgb), text});
        }
        return segments;
    }

    // Prints each segment as [text|r,g,b] with the float channels, so a failed comparison shows
    // what Split actually produced.
    std::string Describe(const std::vector<ChatSegment>& segments)
    {
        std::string text;
        for (const ChatSegment& segment : segments)
        {
            text += "[" + segment.text + "|" + std::to_string(segment.colour.r) + "," +
                    std::to_string(segment.colour.g) + "," + std::to_string(segment.colour.b) + "]";
        }
        return text;
    }

    TEST(ChatColourTest, ChannelsComeFromTheLowThreeBytesAndAlphaIsOpaque)
    {
        struct Case
        {
            std::uint32_t rgb;
            ChatColour expected;
        };
        // Each channel is its byte divided by 255, so 0x33 gives 51/255 = 0.2; alpha is 1 in every
        // case.
        const Case cases[] = {
            {0xFF0000, {1.0f, 0.0f, 0.0f, 1.0f}},
            {0x00FF00, {0.0f, 1.0f, 0.0f, 1.0f}},
            {0x0000FF, {0.0f, 0.0f, 1.0f, 1.0f}},
            {0x336699, {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1.0f}},
            {0x000000, {0.0f, 0.0f, 0.0f, 1.0f}},
            // The top byte is not a channel.
            {0xAB000000, {0.0f, 0.0f, 0.0f, 1.0f}},
            {0x12FFFFFF, {1.0f, 1.0f, 1.0f, 1.0f}},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(ChatColour::FromRgb(c.rgb), c.expected) << std::hex << c.rgb;
        }
        // Red and blue sit at opposite ends of the low bytes, and the two must not be swapped.
        EXPECT_NE(ChatColour::FromRgb(0x010000), ChatColour::FromRgb(0x000001));
    }

    // Codes are tried from left to right. "{FF{000}" is accepted at its first '{', because the
    // inner '{' counts as a 0 digit. "{{FF0000}" fails at its first '{' because the eighth byte
    // there is '0', not '}', so the scan moves on to the second '{'.
    TEST(ChatMessageStoreTest, SplitCutsAtColourCodes)
    {
        struct Case
        {
            std::string text;
            Expected expected;
        };
        // A valid code is '{', six bytes and '}' inside the text. It closes the current segment
        // and opens one in its colour, so a code at the very end leaves an empty last segment. An
        // empty text still yields one empty default segment.
        const std::vector<Case> cases = {
            {"Hello {FF0000}red{00FF00}", {{"Hello ", kWhite}, {"red", kRed}, {"", kGreen}}},
            {"", {{"", kWhite}}},
            {"plain text", {{"plain text", kWhite}}},
            {"{FF0000}x", {{"", kWhite}, {"x", kRed}}},
            {"{FF0000}{00FF00}", {{"", kWhite}, {"", kRed}, {"", kGreen}}},
            // Five digits, a cut-off code, a wrong closing bracket: plain text.
            {"{12345}", {{"{12345}", kWhite}}},
            {"text ending in {FF00", {{"text ending in {FF00", kWhite}}},
            {"{FF0000]x", {{"{FF0000]x", kWhite}}},
            // Lower and mixed case digits.
            {"a{ff00Aa}b", {{"a", kWhite}, {"b", 0xFF00AA}}},
            // Bytes that are not digits count as 0, "{" and "}" among them.
            {"{FG0z1F}x", {{"", kWhite}, {"x", 0xF0001F}}},
            {"{FF{000}x", {{"", kWhite}, {"x", 0xFF0000}}},
            // The first "{" is text; the code starts at the second.
            {"{{FF0000}x", {{"{", kWhite}, {"x", kRed}}},
            {"{FF0000} {", {{"", kWhite}, {" {", kRed}}},
            // Invalid UTF-8 is kept byte for byte.
            {"\xFF\xFE{00FF00}\xC3", {{"\xFF\xFE", kWhite}, {"\xC3", kGreen}}},
            {"\xD0\x9F{00FF00}\xD1\x80", {{"\xD0\x9F", kWhite}, {"\xD1\x80", kGreen}}},
        };
        for (const Case& c : cases)
        {
            // kWhite is the default colour given to the first segment.
            const std::vector<ChatSegment> segments = ChatMessageStore::Split(c.text, kWhite);
            EXPECT_EQ(segments, Segments(c.expected)) << c.text << " -> " << Describe(segments);
        }
    }

    TEST(ChatMessageStoreTest, SplitFindsACodeAtEveryPositionAndNeverLooksPastTheText)
    {
        const std::string base = "abcdefghijklmnopqrst";
        const std::string code = "{00FF00}";
        // The code is placed at every offset from 0 to the full length: at the start, in the
        // middle and at the very end. Each time it must split base into a white part and a green
        // part.
        for (std::size_t position = 0; position <= base.size(); ++position)
        {
            const std::string text = base.substr(0, position) + code + base.substr(position);
            // Exactly as long as the text, so that a read past it is a heap
            // overflow under the sanitizer.
            const auto bytes = std::make_unique<char[]>(text.size());
            text.copy(bytes.get(), text.size());
            EXPECT_EQ(ChatMessageStore::Split(std::string_view(bytes.get(), text.size()), kWhite),
                      Segments({{base.substr(0, position), kWhite}, {base.substr(position), kGreen}}))
                << position;
        }

        // A code cut off by the end of the text, with its "}" right behind the
        // end in memory: the text is plain.
        const std::string whole = base + code;
        const auto bytes = std::make_unique<char[]>(whole.size());
        whole.copy(bytes.get(), whole.size());
        // Each cut keeps 1 to 7 bytes of the 8-byte code while the rest stays in the buffer, so a
        // scan that ignored the view's length would find a whole code and split the text.
        for (std::size_t cut = 1; cut < code.size(); ++cut)
        {
            const std::string_view text(bytes.get(), base.size() + cut);
            EXPECT_EQ(ChatMessageStore::Split(text, kWhite), Segments({{std::string(text), kWhite}})) << cut;
        }
    }

    TEST(ChatMessageStoreTest, AddKeepsColourTimestampAndSegments)
    {
        ChatMessageStore store;
        EXPECT_TRUE(store.Empty());
        // The colour passed here is also Split's default, which is why "a" comes out red.
        store.Add(kRed, "a{00FF00}b", "[01:02:03]");
        store.Add(kGreen, "second", "[01:02:04]");

        ASSERT_EQ(store.Size(), 2u);
        EXPECT_EQ(store[0].colour, ChatColour::FromRgb(kRed));
        EXPECT_EQ(store[0].timestamp, "[01:02:03]");
        EXPECT_EQ(store[0].segments, Segments({{"a", kRed}, {"b", kGreen}}));
        EXPECT_EQ(store.Back().timestamp, "[01:02:04]");
        // At and Back must refer to the same stored object, not copies.
        EXPECT_EQ(&store.At(1), &store.Back());
        EXPECT_THROW(store.At(2), std::out_of_range);
    }

    TEST(ChatMessageStoreTest, HoldsAtMostOneLessThanCapacityDroppingTheOldestFirst)
    {
        ChatMessageStore store;
        // The store never holds more than kCapacity - 1 messages.
        const std::size_t held = ChatMessageStore::kCapacity - 1;
        for (std::size_t added = 1; added <= 10000; ++added)
        {
            // Each message's text is its zero-based number, so its first segment tells which
            // message it is.
            store.Add(kWhite, std::to_string(added - 1), "");
            ASSERT_EQ(store.Size(), std::min(added, held)) << added;
            // The window is checked at the add that first drops a message (number 0) and again at
            // the last add.
            if (added == ChatMessageStore::kCapacity || added == 10000)
            {
                // The newest `held` lines, oldest first.
                std::size_t expected = added - held;
                for (const ChatMessage& message : store)
                {
                    ASSERT_EQ(message.segments.at(0).text, std::to_string(expected)) << added;
                    ++expected;
                }
                // Ending at added shows that exactly held messages were visited, in order.
                EXPECT_EQ(expected, added);
                // The iterator supports random access, so begin() + 10 lands on the eleventh
                // message still held.
                EXPECT_EQ((store.begin() + 10)->segments.at(0).text, std::to_string(added - held + 10));
            }
        }
    }

    TEST(ChatMessageStoreTest, TimestampIsTwoDigitHoursMinutesAndSeconds)
    {
        struct Case
        {
            int hour;
            int minute;
            int second;
            const char* expected;
        };
        // Each field is written as two digits: 9 becomes 09, 60 seconds stays 60, and values above
        // 99 or below 0 are held at 99 or 00.
        const Case cases[] = {
            {0, 0, 0, "[00:00:00]"},
            {9, 5, 7, "[09:05:07]"},
            {23, 59, 59, "[23:59:59]"},
            {12, 30, 60, "[12:30:60]"},
            // Fields out of their range never make it longer than ten characters.
            {123, -4, 7, "[99:00:07]"},
        };
        for (const Case& c : cases)
        {
            // Only hour, minute and second show in the result; the other fields are set but never
            // appear.
            host::clock::LocalDateTime time;
            time.year = 2024;
            time.month = 11;
            time.day = 31;
            time.hour = c.hour;
            time.minute = c.minute;
            time.second = c.second;
            time.microsecond = 999999;
            EXPECT_EQ(ChatMessageStore::FormatTimestamp(time), c.expected);
        }
    }
}
