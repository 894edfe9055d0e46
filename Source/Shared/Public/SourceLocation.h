#pragma once

#include <cstdint>

// Where in the source a call was written, taken at the call site like
// std::source_location::current(): the file (as __FILE__ gives it, with the
// build's prefix maps) and the line. Built on the compiler's __builtin_FILE
// and __builtin_LINE, which every compiler the project is built with has,
// including those whose standard library lacks std::source_location.
class SourceLocation
{
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            std::uint_least32_t line = __builtin_LINE()) noexcept
    {
        SourceLocation location;
        location.file_ = file;
        location.line_ = line;
        return location;
    }

    constexpr const char* file_name() const noexcept
    {
        return file_;
    }
    constexpr std::uint_least32_t line() const noexcept
    {
        return line_;
    }

private:
    const char* file_ = "";
    std::uint_least32_t line_ = 0;
};
