/*
 * Parses incoming chat lines into coloured runs and keeps a bounded queue of them for the chat
 * window. Split walks the text byte by byte, and at each well-formed "{RRGGBB}" it closes the
 * running segment and switches colour: CodeColour packs the six digits into RGB and
 * ChatColour::FromRgb turns that into 0–1 floats. Add stores the line's base colour, its
 * preformatted timestamp and the segments, then trims the oldest line.
 */
#include "Client/Private/UI/Chat/ChatMessageStore.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace
{
    // "{" + six hexadecimal digits + "}".
    constexpr std::size_t kCodeLength = 8;

    // Any byte that is not a hexadecimal digit counts as 0, as the game's
    // chat does.
    std::uint32_t HexDigit(char byte) noexcept
    {
        if (byte >= '0' && byte <= '9')
        {
            return static_cast<std::uint32_t>(byte - '0');
        }
        if (byte >= 'a' && byte <= 'f')
        {
            return static_cast<std::uint32_t>(byte - 'a' + 10);
        }
        if (byte >= 'A' && byte <= 'F')
        {
            return static_cast<std::uint32_t>(byte - 'A' + 10);
        }
        return 0;
    }

    // The RGB value of the six digits that follow the "{" of a code.
    std::uint32_t CodeColour(std::string_view code) noexcept
    {
        std::uint32_t rgb = 0;
        // Reads only the six digits between the braces, high nibble first, so "{FF8000}" gives
        // 0xFF8000 and "{FFxx00}" gives 0xFF0000.
        for (std::size_t i = 1; i < kCodeLength - 1; ++i)
        {
            rgb = (rgb << 4) | HexDigit(code[i]);
        }
        return rgb;
    }

    bool IsCodeAt(std::string_view text, std::size_t position) noexcept
    {
        // The length check runs before the closing brace is read, so a "{" within seven bytes of
        // the end is never indexed past the text. Callers pass a position below size.
        return text[position] == '{' && text.size() - position >= kCodeLength &&
               text[position + kCodeLength - 1] == '}';
    }

    // Two digits, whatever the field holds, so a timestamp never grows past
    // its ten characters.
    int TwoDigits(int value) noexcept
    {
        // An hour of 7 prints "07". An out-of-range 123 prints "99", and -1 prints "00".
        return std::clamp(value, 0, 99);
    }
}

ChatColour ChatColour::FromRgb(std::uint32_t colour) noexcept
{
    // Only the low 24 bits count. For 0xFF8000, red is 1, green is 128/255 ≈ 0.502 and blue is 0.
    const auto channel = [colour](int shift) { return static_cast<float>((colour >> shift) & 0xFFu) / 255.0f; };
    return ChatColour{channel(16), channel(8), channel(0), 1.0f};
}

std::vector<ChatSegment> ChatMessageStore::Split(std::string_view utf8, std::uint32_t colour)
{
    std::vector<ChatSegment> segments;
    ChatColour current = ChatColour::FromRgb(colour);
    std::size_t segmentStart = 0;
    std::size_t position = 0;
    while (position < utf8.size())
    {
        if (!IsCodeAt(utf8, position))
        {
            ++position;
            continue;
        }
        // A code at byte 0 pushes an empty first segment in `colour`, and two adjacent codes push
        // an empty one between them.
        segments.push_back(ChatSegment{current, std::string(utf8.substr(segmentStart, position - segmentStart))});
        current = ChatColour::FromRgb(CodeColour(utf8.substr(position, kCodeLength)));
        position += kCodeLength;
        segmentStart = position;
    }
    // Always pushes the tail, so empty text gives one empty segment and text ending in a code
    // gives an empty last segment.
    segments.push_back(ChatSegment{current, std::string(utf8.substr(segmentStart))});
    return segments;
}

std::string ChatMessageStore::FormatTimestamp(const host::clock::LocalDateTime& time)
{
    return fmt::format("[{:02}:{:02}:{:02}]", TwoDigits(time.hour), TwoDigits(time.minute), TwoDigits(time.second));
}

void ChatMessageStore::Add(std::uint32_t colour, std::string_view utf8, std::string timestamp)
{
    messages_.push_back(ChatMessage{ChatColour::FromRgb(colour), std::move(timestamp), Split(utf8, colour)});
    // The trim runs after the push, so reaching 500 drops the oldest line right away and the store
    // never holds more than 499.
    if (messages_.size() >= kCapacity)
    {
        messages_.pop_front();
    }
}
