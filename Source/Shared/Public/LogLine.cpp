/*
 * Builds both renderings of a log line into one buffer, the console form first and the plain form
 * directly after it, and hands out views split at consoleSize_. The time-of-day stamp is written
 * with hand-placed digits for times within a day, and through the format library otherwise.
 */
#include "Shared/Public/LogLine.h"

#include <fmt/chrono.h>

#include <algorithm>
#include <cstring>

namespace
{
    constexpr std::string_view kConsoleStampColour = "\x1b[90m";
    constexpr std::string_view kConsoleColourReset = "\x1b[39m";
    // Seventeen characters: the length of every in-range stamp.
    constexpr std::size_t kStampSize = std::string_view("[HH:MM:SS.ffffff]").size();

    template <typename Buffer>
    void Append(Buffer& out, std::string_view text)
    {
        out.append(text.data(), text.data() + text.size());
    }

    // Writes `value` as `digits` decimal digits ending just before `end`.
    void WriteDigits(char* end, long long value, int digits)
    {
        // Fills right to left; digits beyond `digits` are dropped.
        for (int i = 0; i < digits; ++i)
        {
            *--end = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    }
}

LogLine::LogLine(std::chrono::microseconds timeOfDay, std::string_view message)
{
    char stamp[kStampCapacity];
    const std::string_view stampText(stamp, WriteStamp(timeOfDay, stamp));

    // The console line, then the plain line and its line feed.
    Append(text_, kConsoleStampColour);
    Append(text_, stampText);
    Append(text_, kConsoleColourReset);
    text_.push_back(' ');
    Append(text_, message);
    // The split point used by Console and PlainWithLineFeed.
    consoleSize_ = text_.size();

    Append(text_, stampText);
    text_.push_back(' ');
    Append(text_, message);
    text_.push_back('\n');
}

std::string_view LogLine::Console() const noexcept
{
    return {text_.data(), consoleSize_};
}

std::string_view LogLine::Plain() const noexcept
{
    const std::string_view plain = PlainWithLineFeed();
    // Drops the line feed the constructor always appends last, so the plain part is never empty
    // here.
    return plain.substr(0, plain.size() - 1);
}

std::string_view LogLine::PlainWithLineFeed() const noexcept
{
    return {text_.data() + consoleSize_, text_.size() - consoleSize_};
}

std::size_t LogLine::WriteStamp(std::chrono::microseconds timeOfDay, char (&out)[kStampCapacity])
{
    using namespace std::chrono;
    if (timeOfDay < microseconds::zero() || timeOfDay >= hours(24))
    {
        // Never a local time of day; written the way the format library
        // writes any other duration (hours below 24, a sign in front).
        const std::size_t size = fmt::format_to_n(out, kStampCapacity, "[{:%H:%M:%S}]", timeOfDay).size;
        // format_to_n reports the full length even when it truncates, so it is capped at the array
        // size.
        return std::min(size, kStampCapacity);
    }
    static_assert(kStampSize <= kStampCapacity);
    const long long micros = timeOfDay.count();
    // The template fixes brackets, colons and dot; each field's digits then overwrite its zeros,
    // ending at the given offset.
    std::memcpy(out, "[00:00:00.000000]", kStampSize);
    // For 3,723,000,042 µs: hours 1, minutes 62 % 60 = 2, seconds 3723 % 60 = 3, fraction 42,
    // giving "[01:02:03.000042]".
    WriteDigits(out + 3, micros / 3'600'000'000, 2);
    WriteDigits(out + 6, micros / 60'000'000 % 60, 2);
    WriteDigits(out + 9, micros / 1'000'000 % 60, 2);
    WriteDigits(out + 16, micros % 1'000'000, 6);
    return kStampSize;
}
