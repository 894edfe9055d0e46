#pragma once

#include "Shared/Public/Buffer.h"
#include "Shared/Public/Encoding.h"

#include <fmt/format.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The system's text: a growable array of Unicode code points that converts
// to and from the byte encodings of the game, samp.dll, the operating system
// and the web pages. Invalid input never fails a decode.
class String
{
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    String() noexcept = default;
    String(const char32_t* text);
    String(std::u32string_view text);
    // Narrow text: only Encoding::Utf8 and Encoding::Ansi are accepted.
    String(std::string_view text, Encoding encoding);
    // Wide (UTF-16) text.
    explicit String(std::u16string_view text);

    String(const String& other);
    String(String&& other) noexcept;
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    ~String() = default;

    // Builds a String from `size` bytes in `encoding`; reading stops at the
    // first zero unit.
    static String Decode(const void* bytes, std::size_t size, Encoding encoding);

    // The text in `encoding`, zero-filled beyond the text: the encoded text
    // ends at its first zero unit and the buffer's size is the allocated size.
    Buffer Encode(Encoding encoding) const;

    // Narrow text up to the first zero byte; only Encoding::Utf8 and
    // Encoding::Ansi are accepted.
    std::string ToString(Encoding encoding) const;
    // Wide (UTF-16) text up to the first zero unit.
    std::u16string ToWide() const;

    std::size_t Size() const noexcept { return size_; }
    bool Empty() const noexcept { return size_ == 0; }
    std::size_t Capacity() const noexcept { return capacity_; }
    const char32_t* Data() const noexcept { return items_.get(); }
    std::u32string_view View() const noexcept { return {items_.get(), size_}; }

    char32_t operator[](std::size_t index) const noexcept { return items_[index]; }
    char32_t& operator[](std::size_t index) noexcept { return items_[index]; }

    const char32_t* begin() const noexcept { return items_.get(); }
    const char32_t* end() const noexcept { return items_.get() + size_; }

    void Reserve(std::size_t capacity);
    void Append(char32_t codePoint);
    void Append(std::u32string_view text);

    String& operator+=(const String& other);
    String& operator+=(char32_t codePoint);

    // Up to `count` code points from `start`; throws std::out_of_range when
    // `start` lies beyond the end.
    String Substring(std::size_t start, std::size_t count = npos) const;

    // Index of the first `codePoint` at or after `from`, or npos.
    std::size_t Find(char32_t codePoint, std::size_t from = 0) const noexcept;

    bool operator==(const String& other) const noexcept { return View() == other.View(); }

private:
    // Makes room for `needed` items, growing to the larger of `needed` and
    // twice the capacity.
    void Grow(std::size_t needed);

    std::unique_ptr<char32_t[]> items_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

String operator+(const String& left, const String& right);

// Writes a String as UTF-8; width, alignment and "?" work as for strings.
template <>
struct fmt::formatter<String> : fmt::formatter<std::string_view>
{
    template <typename FormatContext>
    auto format(const String& text, FormatContext& context) const -> decltype(context.out())
    {
        return fmt::formatter<std::string_view>::format(text.ToString(Encoding::Utf8), context);
    }
};
