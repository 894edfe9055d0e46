#pragma once

#include "Host/Public/Clock.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// A chat colour as Dear ImGui draws it: each channel from 0 to 1.
struct ChatColour
{
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    // Red from bits 16-23, green from bits 8-15, blue from bits 0-7; opaque.
    static ChatColour FromRgb(std::uint32_t colour) noexcept;

    bool operator==(const ChatColour&) const = default;
};

// A run of a chat line's text in one colour (UTF-8).
struct ChatSegment
{
    ChatColour colour;
    std::string text;

    bool operator==(const ChatSegment&) const = default;
};

// One line of the chat window: its own colour, the time it arrived and its
// text cut at the embedded colour codes.
struct ChatMessage
{
    ChatColour colour;
    std::string timestamp;
    std::vector<ChatSegment> segments;
};

// The lines the chat window shows, oldest first. The store keeps fewer than
// kCapacity lines: the oldest goes as soon as kCapacity would be reached.
class ChatMessageStore
{
public:
    static constexpr std::size_t kCapacity = 500;

    using const_iterator = std::deque<ChatMessage>::const_iterator;

    // Cuts `utf8` at its "{RRGGBB}" colour codes. The first segment has
    // `colour`; each code ends the running segment (even an empty one) and
    // gives its colour to the next. A "{" without a "}" seven bytes further on
    // is plain text. Works on bytes, so invalid UTF-8 is kept as it is.
    static std::vector<ChatSegment> Split(std::string_view utf8, std::uint32_t colour);

    // "[HH:MM:SS]" for the time of day of `time`.
    static std::string FormatTimestamp(const host::clock::LocalDateTime& time);

    // Appends a line in `colour` (RGB in the low 24 bits).
    void Add(std::uint32_t colour, std::string_view utf8, std::string timestamp);

    std::size_t Size() const noexcept
    {
        return messages_.size();
    }
    bool Empty() const noexcept
    {
        return messages_.empty();
    }

    // 0 is the oldest line. operator[] does not check `index`; At throws
    // std::out_of_range beyond the end.
    const ChatMessage& operator[](std::size_t index) const noexcept
    {
        return messages_[index];
    }
    const ChatMessage& At(std::size_t index) const
    {
        return messages_.at(index);
    }
    // The newest line; the store must not be empty.
    const ChatMessage& Back() const noexcept
    {
        return messages_.back();
    }

    // Random access, so that lines i..j are reached as begin() + i.
    const_iterator begin() const noexcept
    {
        return messages_.begin();
    }
    const_iterator end() const noexcept
    {
        return messages_.end();
    }

private:
    std::deque<ChatMessage> messages_;
};
