/*
 * Implements String, a growable array of code points (items_, size_, capacity_), and its
 * conversions to and from byte encodings. Decode and Encode switch on Encoding. They hand off to
 * helpers that read or write 16-bit and 32-bit units in either byte order, to the utf8 codec, or
 * to the host code page, which is reached through UTF-16. The UTF-16, UTF-32 and ANSI decoders
 * stop at the first zero unit. Every growth goes through Grow or Append, which at least double the
 * capacity.
 */
#include "Shared/Public/String.h"

#include "Host/Public/CodePage.h"
#include "Shared/Public/Utf8Codec.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace
{
    constexpr char32_t kReplacement = 0xFFFD;
    constexpr char32_t kMaxCodePoint = 0x10FFFF;

    constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
    constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

    // A zero capacity gives a null array. size_ and capacity_ stay 0 alongside it, so no element
    // is read through it until Grow replaces it.
    std::unique_ptr<char32_t[]> Allocate(std::size_t capacity)
    {
        return capacity == 0 ? nullptr : std::unique_ptr<char32_t[]>(new char32_t[capacity]);
    }

    // Byte order of the units in an encoded buffer.
    enum class Order
    {
        Little,
        Big,
    };

    // For the bytes 34 12, little order gives 0x1234 and big order gives 0x3412.
    template <Order order>
    char16_t ReadUnit16(const std::uint8_t* at)
    {
        return order == Order::Little ? static_cast<char16_t>(at[0] | at[1] << 8)
                                      : static_cast<char16_t>(at[0] << 8 | at[1]);
    }

    template <Order order>
    char32_t ReadUnit32(const std::uint8_t* at)
    {
        const std::uint32_t b0 = at[0], b1 = at[1], b2 = at[2], b3 = at[3];
        return order == Order::Little ? b0 | b1 << 8 | b2 << 16 | b3 << 24 : b0 << 24 | b1 << 16 | b2 << 8 | b3;
    }

    template <Order order>
    void WriteUnit16(std::uint8_t* at, char16_t unit)
    {
        const auto low = static_cast<std::uint8_t>(unit), high = static_cast<std::uint8_t>(unit >> 8);
        at[0] = order == Order::Little ? low : high;
        at[1] = order == Order::Little ? high : low;
    }

    template <Order order>
    void WriteUnit32(std::uint8_t* at, char32_t unit)
    {
        for (int i = 0; i < 4; ++i)
        {
            // Little order puts the low byte first (shifts 0, 8, 16, 24); big order puts the high
            // byte first.
            const int shift = order == Order::Little ? 8 * i : 8 * (3 - i);
            at[i] = static_cast<std::uint8_t>(unit >> shift);
        }
    }

    // `unitAt(i)` yields the i-th UTF-16 unit of `unitCount`.
    template <typename UnitAt>
    String DecodeUtf16(std::size_t unitCount, UnitAt unitAt)
    {
        String text;
        text.Reserve(unitCount);
        for (std::size_t i = 0; i < unitCount; ++i)
        {
            const char16_t unit = unitAt(i);
            if (unit == 0)
            {
                break;
            }
            // A high surrogate only combines with a low surrogate right after
            // it. One that ends the input or precedes any other unit is kept as
            // a lone unit, and the next unit is decoded on its own: pairing it
            // anyway would invent a code point and swallow a real character.
            if (IsHighSurrogate(unit) && i + 1 < unitCount && IsLowSurrogate(unitAt(i + 1)))
            {
                // For example, D83D followed by DE00 gives (0x3D << 10) + 0x200 + 0x10000 =
                // U+1F600.
                text.Append(((unit - 0xD800u) << 10) + (unitAt(i + 1) - 0xDC00u) + 0x10000u);
                ++i;
                continue;
            }
            text.Append(unit);
        }
        return text;
    }

    template <Order order>
    String DecodeUtf16Bytes(const std::uint8_t* bytes, std::size_t size)
    {
        // A trailing odd byte is ignored: size 5 gives 2 units.
        return DecodeUtf16(size / 2, [bytes](std::size_t i) { return ReadUnit16<order>(bytes + 2 * i); });
    }

    template <Order order>
    String DecodeUtf32Bytes(const std::uint8_t* bytes, std::size_t size)
    {
        // Bytes short of a whole unit are ignored. Units are appended exactly as read, including
        // surrogates and values above U+10FFFF.
        const std::size_t unitCount = size / 4;
        String text;
        text.Reserve(unitCount);
        for (std::size_t i = 0; i < unitCount; ++i)
        {
            const char32_t unit = ReadUnit32<order>(bytes + 4 * i);
            if (unit == 0)
            {
                break;
            }
            text.Append(unit);
        }
        return text;
    }

    String DecodeAnsi(const std::uint8_t* bytes, std::size_t size)
    {
        const auto* chars = reinterpret_cast<const char*>(bytes);
        // Only the bytes before the first zero go to the code page conversion, or all of them when
        // there is no zero.
        const std::size_t length = static_cast<std::size_t>(std::find(chars, chars + size, '\0') - chars);
        const std::u16string wide = host::codepage::AnsiToWide(std::string_view(chars, length));
        return String(std::u16string_view(wide));
    }

    // Passes the UTF-16 units of `text` to `emit`. Code points that UTF-16
    // cannot carry (surrogates, anything above U+10FFFF) become U+FFFD.
    template <typename Emit>
    void ForEachUtf16Unit(std::u32string_view text, Emit emit)
    {
        for (const char32_t codePoint : text)
        {
            if (codePoint > kMaxCodePoint || IsHighSurrogate(codePoint) || IsLowSurrogate(codePoint))
            {
                emit(static_cast<char16_t>(kReplacement));
            }
            else if (codePoint > 0xFFFF)
            {
                // For example, U+1F600 has offset 0xF600, which gives D83D then DE00.
                const char32_t offset = codePoint - 0x10000;
                emit(static_cast<char16_t>(0xD800 + (offset >> 10)));
                emit(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
            }
            else
            {
                emit(static_cast<char16_t>(codePoint));
            }
        }
    }

    Buffer EncodeUtf8(std::u32string_view text)
    {
        // Written first and zero-filled behind the text, which also clears the
        // scratch the encoder may leave there.
        Buffer buffer = Buffer::ForOverwrite(5 * text.size() + 1);
        std::uint8_t* end = utf8::Encode(text, buffer.Data());
        // The encoder returns the end of what it wrote, and the rest of the buffer up to its size
        // is cleared from there.
        std::fill(end, buffer.Data() + buffer.Size(), std::uint8_t{0});
        return buffer;
    }

    template <Order order>
    Buffer EncodeUtf16(std::u32string_view text)
    {
        // At most two units (4 bytes) per code point, plus 4 bytes more. For example, 3 code
        // points give 16 bytes.
        Buffer buffer(4 * text.size() + 4);
        std::uint8_t* out = buffer.Data();
        ForEachUtf16Unit(text, [&out](char16_t unit) {
            WriteUnit16<order>(out, unit);
            out += 2;
        });
        return buffer;
    }

    template <Order order>
    Buffer EncodeUtf32(std::u32string_view text)
    {
        Buffer buffer(4 * text.size() + 4);
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            // Code points are written as they are, without the U+FFFD substitution the UTF-16 path
            // makes.
            WriteUnit32<order>(buffer.Data() + 4 * i, text[i]);
        }
        return buffer;
    }

    Buffer EncodeAnsi(std::u32string_view text)
    {
        // The wide form is zero-filled to 2n + 2 units; everything but the
        // last unit is converted, so the bytes carry the text and then zeros.
        std::u16string wide(2 * text.size() + 2, u'\0');
        std::size_t length = 0;
        // length stays within 2n, because each code point produces at most two units.
        ForEachUtf16Unit(text, [&](char16_t unit) { wide[length++] = unit; });
        const std::string ansi = host::codepage::WideToAnsi(std::u16string_view(wide.data(), wide.size() - 1));
        return Buffer(ansi.data(), ansi.size());
    }

    std::string UpToZero(const Buffer& buffer)
    {
        const auto* chars = reinterpret_cast<const char*>(buffer.Data());
        // Cuts at the first zero byte, or keeps the whole buffer when there is none.
        return std::string(chars, std::find(chars, chars + buffer.Size(), '\0'));
    }
}

// A null pointer gives an empty String.
String::String(const char32_t* text)
    : String(text == nullptr ? std::u32string_view() : std::u32string_view(text))
{
}

// Capacity equals the size exactly, so the first Append doubles it.
String::String(std::u32string_view text)
    : items_(Allocate(text.size())), size_(text.size()), capacity_(text.size())
{
    std::copy(text.begin(), text.end(), items_.get());
}

String::String(std::string_view text, Encoding encoding)
{
    // Only the one-byte-per-unit encodings are accepted for char input; the others throw before
    // any decoding.
    if (encoding != Encoding::Utf8 && encoding != Encoding::Ansi)
    {
        throw std::runtime_error("Invalid encoding passed when trying to convert STL string to 'String' (for 'char')");
    }
    *this = Decode(text.data(), text.size(), encoding);
}

String::String(std::u16string_view text)
{
    *this = DecodeUtf16(text.size(), [text](std::size_t i) { return text[i]; });
}

// The copy's capacity is the other's size, not its capacity.
String::String(const String& other)
    : String(other.View())
{
}

// The source is left with a null array and zero size and capacity, so it stays usable as an empty
// String.
String::String(String&& other) noexcept
    : items_(std::move(other.items_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{
}

String& String::operator=(const String& other)
{
    // Self-assignment does nothing. Otherwise a temporary copy is moved in, so a failed allocation
    // leaves *this unchanged.
    if (this != &other)
    {
        *this = String(other);
    }
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this != &other)
    {
        items_ = std::move(other.items_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

String String::Decode(const void* bytes, std::size_t size, Encoding encoding)
{
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    switch (encoding)
    {
    case Encoding::Utf8:
    {
        // A fresh array with room for one code point per byte.
        String text;
        text.Reserve(size);
        // size_ is measured from the end pointer that utf8::Decode returns.
        text.size_ = static_cast<std::size_t>(utf8::Decode(data, size, text.items_.get()) - text.items_.get());
        return text;
    }
    // Wide and plain Utf16 are read as little-endian, and plain Utf32 below is too.
    case Encoding::Wide:
    case Encoding::Utf16:
    case Encoding::Utf16LE:
        return DecodeUtf16Bytes<Order::Little>(data, size);
    case Encoding::Utf16BE:
        return DecodeUtf16Bytes<Order::Big>(data, size);
    case Encoding::Utf32:
    case Encoding::Utf32LE:
        return DecodeUtf32Bytes<Order::Little>(data, size);
    case Encoding::Utf32BE:
        return DecodeUtf32Bytes<Order::Big>(data, size);
    case Encoding::Ansi:
        return DecodeAnsi(data, size);
    }
    // Reached only for a value outside the enumerators, since every case returns.
    throw std::runtime_error("Got invalid encoding in String::Decode()");
}

Buffer String::Encode(Encoding encoding) const
{
    switch (encoding)
    {
    case Encoding::Utf8:
        return EncodeUtf8(View());
    case Encoding::Wide:
    case Encoding::Utf16:
    case Encoding::Utf16LE:
        return EncodeUtf16<Order::Little>(View());
    case Encoding::Utf16BE:
        return EncodeUtf16<Order::Big>(View());
    case Encoding::Utf32:
    case Encoding::Utf32LE:
        return EncodeUtf32<Order::Little>(View());
    case Encoding::Utf32BE:
        return EncodeUtf32<Order::Big>(View());
    case Encoding::Ansi:
        return EncodeAnsi(View());
    }
    throw std::runtime_error("Got invalid encoding in String::Encode()");
}

std::string String::ToString(Encoding encoding) const
{
    switch (encoding)
    {
    case Encoding::Utf8:
    {
        // Same bytes as Encode(Utf8) up to its first zero, without the
        // detour through the zero-filled buffer: this is the path of every
        // String that is formatted.
        std::string text(4 * size_, '\0');
        auto* first = reinterpret_cast<std::uint8_t*>(text.data());
        text.resize(static_cast<std::size_t>(utf8::Encode(View(), first) - first));
        // Two cuts: first to the length the encoder reports, then at the first zero byte. find
        // returns npos when there is no zero, and min keeps the size in that case.
        text.resize(std::min(text.size(), text.find('\0')));
        return text;
    }
    case Encoding::Ansi:
        return UpToZero(Encode(Encoding::Ansi));
    // Only Utf8 and Ansi produce char strings.
    default:
        throw std::runtime_error("Invalid encoding passed when trying to convert 'String' to STL string (for 'char')");
    }
}

std::u16string String::ToWide() const
{
    std::u16string wide;
    wide.reserve(2 * size_);
    // Uses the same U+FFFD substitution as the encoders. The result ends at the first U+0000, if
    // there is one.
    ForEachUtf16Unit(View(), [&wide](char16_t unit) { wide.push_back(unit); });
    wide.resize(std::min(wide.size(), wide.find(u'\0')));
    return wide;
}

void String::Reserve(std::size_t capacity)
{
    Grow(capacity);
}

void String::Append(char32_t codePoint)
{
    // Growth at least doubles the capacity, so a run of single appends reallocates only
    // occasionally.
    if (size_ == capacity_)
    {
        Grow(size_ + 1);
    }
    items_[size_++] = codePoint;
}

void String::Append(std::u32string_view text)
{
    const std::size_t needed = size_ + text.size();
    if (needed > capacity_)
    {
        // `text` may be a view of this String: copy it before the old items go.
        const std::size_t capacity = std::max(needed, 2 * capacity_);
        std::unique_ptr<char32_t[]> items = Allocate(capacity);
        std::copy(items_.get(), items_.get() + size_, items.get());
        std::copy(text.begin(), text.end(), items.get() + size_);
        items_ = std::move(items);
        capacity_ = capacity;
    }
    else
    {
        std::copy(text.begin(), text.end(), items_.get() + size_);
    }
    // Both paths end with size_ equal to the old size plus the appended length.
    size_ = needed;
}

String& String::operator+=(const String& other)
{
    Append(other.View());
    return *this;
}

String& String::operator+=(char32_t codePoint)
{
    Append(codePoint);
    return *this;
}

String String::Substring(std::size_t start, std::size_t count) const
{
    if (start > size_)
    {
        throw std::out_of_range("start in String::Substring is out of range");
    }
    // start equal to size_ is allowed and gives an empty String. substr clamps count to what
    // remains.
    return String(View().substr(start, count));
}

std::size_t String::Find(char32_t codePoint, std::size_t from) const noexcept
{
    const std::size_t index = View().find(codePoint, from);
    // Maps the view's npos onto String::npos.
    return index == std::u32string_view::npos ? npos : index;
}

void String::Grow(std::size_t needed)
{
    if (needed <= capacity_)
    {
        return;
    }
    // For example, capacity 4 needing 5 grows to 8, and capacity 0 needing 3 grows to 3.
    const std::size_t capacity = std::max(needed, 2 * capacity_);
    std::unique_ptr<char32_t[]> items = Allocate(capacity);
    std::copy(items_.get(), items_.get() + size_, items.get());
    items_ = std::move(items);
    capacity_ = capacity;
}

String operator+(const String& left, const String& right)
{
    String result;
    // Reserving the total first means the two appends allocate at most once between them.
    result.Reserve(left.Size() + right.Size());
    result += left;
    result += right;
    return result;
}
