#pragma once

#include <fmt/format.h>

#include <chrono>
#include <cstddef>
#include <string_view>

// One log line in both of its renderings, built once into one buffer (on the
// stack unless the message is long, and small, since crash reports are
// logged from wherever the crash left the stack):
//   console: ESC "[90m" stamp ESC "[39m" " " message   (the stamp in grey)
//   plain:   stamp " " message, and a line feed for the file
// where the stamp is the local time of day as "[HH:MM:SS.ffffff]".
class LogLine
{
public:
    LogLine(std::chrono::microseconds timeOfDay, std::string_view message);

    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    std::string_view Console() const noexcept;
    std::string_view Plain() const noexcept;
    std::string_view PlainWithLineFeed() const noexcept;

    // Room for a stamp, whatever the time.
    static constexpr std::size_t kStampCapacity = 32;

    // Writes "[HH:MM:SS.ffffff]" for a time of day to `out` and returns its
    // length.
    static std::size_t WriteStamp(std::chrono::microseconds timeOfDay, char (&out)[kStampCapacity]);

private:
    fmt::basic_memory_buffer<char, 256> text_;
    std::size_t consoleSize_ = 0;
};
