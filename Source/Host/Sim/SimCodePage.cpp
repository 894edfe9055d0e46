#include "Host/Public/CodePage.h"
#include "Host/Sim/SimCodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace
{
    // Little-endian UTF-16 without a byte-order mark.
    constexpr const char* kUtf16 = "UTF-16LE";

    struct CodePageSetting
    {
        std::mutex mutex;
        std::string name;
        bool chosen = false;
    };

    CodePageSetting& Setting()
    {
        static CodePageSetting setting;
        return setting;
    }

    // One conversion descriptor. Descriptors are not shared between threads:
    // every conversion opens its own.
    class Converter
    {
    public:
        Converter(const char* to, const char* from, const std::string& codePage)
            : descriptor_(iconv_open(to, from))
        {
            if (descriptor_ == reinterpret_cast<iconv_t>(-1))
            {
                const int error = errno;
                if (error == EINVAL)
                {
                    throw std::runtime_error("Unknown ANSI code page '" + codePage +
                                             "': iconv cannot convert between it and UTF-16");
                }
                throw std::runtime_error("Cannot open a conversion for ANSI code page '" + codePage +
                                         "': " + std::strerror(error));
            }
        }

        Converter(const Converter&) = delete;
        Converter& operator=(const Converter&) = delete;

        ~Converter()
        {
            iconv_close(descriptor_);
        }

        // Converts from `in` onwards, appending to `out`, until the input is
        // used up (returns 0) or iconv stops at an input it cannot convert
        // (returns EILSEQ or EINVAL with `in` at that input).
        int Convert(const char*& in, std::size_t& inLeft, std::string& out)
        {
            while (true)
            {
                const std::size_t used = out.size();
                out.resize(used + 4 * inLeft + 16);
                char* next = out.data() + used;
                std::size_t outLeft = out.size() - used;
                char* input = const_cast<char*>(in);
                const std::size_t result = iconv(descriptor_, &input, &inLeft, &next, &outLeft);
                const int error = errno;
                in = input;
                out.resize(static_cast<std::size_t>(next - out.data()));
                if (result != static_cast<std::size_t>(-1))
                {
                    return 0;
                }
                if (error != E2BIG)
                {
                    return error;
                }
            }
        }

        // Writes what a stateful encoding needs to return to its initial state.
        void Finish(std::string& out)
        {
            char tail[16];
            char* next = tail;
            std::size_t left = sizeof(tail);
            iconv(descriptor_, nullptr, nullptr, &next, &left);
            out.append(tail, static_cast<std::size_t>(next - tail));
        }

    private:
        iconv_t descriptor_;
    };

    constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
    constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

    // Whether `unit` is U+0080..U+00FF and the byte with its value is one the
    // code page does not define.
    bool IsByteHole(const std::string& codePage, char16_t unit)
    {
        if (unit < 0x80 || unit > 0xFF)
        {
            return false;
        }
        Converter converter(kUtf16, codePage.c_str(), codePage);
        const char byte = static_cast<char>(unit);
        const char* in = &byte;
        std::size_t inLeft = 1;
        std::string ignored;
        return converter.Convert(in, inLeft, ignored) != 0;
    }

    void AppendUnit(std::string& utf16, char16_t unit)
    {
        utf16.push_back(static_cast<char>(unit & 0xFF));
        utf16.push_back(static_cast<char>(unit >> 8));
    }
}

void host::sim::SetAnsiCodePage(std::string iconvName)
{
    {
        // Both directions must exist before the name is accepted.
        Converter toWide(kUtf16, iconvName.c_str(), iconvName);
        Converter toAnsi(iconvName.c_str(), kUtf16, iconvName);
    }
    CodePageSetting& setting = Setting();
    std::lock_guard lock(setting.mutex);
    setting.name = std::move(iconvName);
    setting.chosen = true;
}

std::string host::sim::AnsiCodePage()
{
    CodePageSetting& setting = Setting();
    std::lock_guard lock(setting.mutex);
    if (!setting.chosen)
    {
        const char* configured = std::getenv("VELMORA_ANSI_CODEPAGE");
        setting.name = configured != nullptr && *configured != '\0' ? configured : "CP1251";
        setting.chosen = true;
    }
    return setting.name;
}

std::u16string host::codepage::AnsiToWide(std::string_view bytes)
{
    const std::string codePage = host::sim::AnsiCodePage();
    Converter converter(kUtf16, codePage.c_str(), codePage);

    std::string utf16;
    const char* in = bytes.data();
    std::size_t inLeft = bytes.size();
    while (converter.Convert(in, inLeft, utf16) != 0)
    {
        // A byte the code page does not define (or a lead byte cut off by the
        // end) becomes the code point with its value: the C1 controls for
        // 0x80..0x9F, as Windows maps the holes of its single-byte code pages.
        AppendUnit(utf16, static_cast<unsigned char>(*in));
        ++in;
        --inLeft;
    }
    converter.Finish(utf16);

    std::u16string units(utf16.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
    {
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(utf16[2 * i]) |
                                         static_cast<unsigned char>(utf16[2 * i + 1]) << 8);
    }
    return units;
}

std::string host::codepage::WideToAnsi(std::u16string_view units)
{
    const std::string codePage = host::sim::AnsiCodePage();
    Converter converter(codePage.c_str(), kUtf16, codePage);

    std::string utf16;
    utf16.reserve(2 * units.size());
    for (const char16_t unit : units)
    {
        AppendUnit(utf16, unit);
    }

    std::string ansi;
    const char* in = utf16.data();
    std::size_t inLeft = utf16.size();
    while (converter.Convert(in, inLeft, ansi) != 0)
    {
        // iconv stops at the unit it cannot convert: a character missing from
        // the code page or an unpaired surrogate. Each of its units becomes '?'.
        const std::size_t index = static_cast<std::size_t>(in - utf16.data()) / 2;
        if (IsByteHole(codePage, units[index]))
        {
            // The code point AnsiToWide gives a byte the code page leaves
            // undefined goes back to that byte, as it does on Windows.
            ansi.push_back(static_cast<char>(units[index]));
            in += 2;
            inLeft -= 2;
            continue;
        }
        const bool pair = IsHighSurrogate(units[index]) && index + 1 < units.size() &&
                          IsLowSurrogate(units[index + 1]);
        const std::size_t skipped = pair ? 2 : 1;
        ansi.append(skipped, '?');
        in += 2 * skipped;
        inLeft -= 2 * skipped;
    }
    converter.Finish(ansi);
    return ansi;
}
