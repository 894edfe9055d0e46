/*
 * Converts between the system's ANSI code page and UTF-16 in two passes: the first call asks for
 * the output length, the second converts into a buffer of that size. Empty input returns empty
 * output without calling the system, and too-long input or a failed conversion throws.
 */
#include "Host/Public/CodePage.h"

#include <windows.h>

#include <climits>
#include <stdexcept>
#include <string>

namespace
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

    // The conversion calls take int lengths, so a size above INT_MAX is refused rather than cast
    // to a wrong or negative count.
    int CheckedLength(std::size_t length)
    {
        if (length > static_cast<std::size_t>(INT_MAX))
        {
            throw std::length_error("text is too long for the ANSI code page conversion");
        }
        return static_cast<int>(length);
    }

    [[noreturn]] void ThrowConversionError(const char* function)
    {
        // The message carries the system's last error code, read right after the failing call.
        throw std::runtime_error(std::string(function) + " failed with error " + std::to_string(GetLastError()));
    }
}

std::u16string host::codepage::AnsiToWide(std::string_view bytes)
{
    if (bytes.empty())
    {
        return {};
    }
    const int length = CheckedLength(bytes.size());
    // With a null output buffer the call converts nothing and returns the number of UTF-16 units
    // needed.
    const int needed = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    if (needed <= 0)
    {
        ThrowConversionError("MultiByteToWideChar");
    }
    std::u16string units(static_cast<std::size_t>(needed), u'\0');
    const int written =
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(units.data()), needed);
    if (written <= 0)
    {
        ThrowConversionError("MultiByteToWideChar");
    }
    units.resize(static_cast<std::size_t>(written));
    return units;
}

std::string host::codepage::WideToAnsi(std::u16string_view units)
{
    if (units.empty())
    {
        return {};
    }
    const int length = CheckedLength(units.size());
    const auto* wide = reinterpret_cast<const wchar_t*>(units.data());
    const int needed = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
    {
        ThrowConversionError("WideCharToMultiByte");
    }
    std::string bytes(static_cast<std::size_t>(needed), '\0');
    const int written = WideCharToMultiByte(CP_ACP, 0, wide, length, bytes.data(), needed, nullptr, nullptr);
    if (written <= 0)
    {
        ThrowConversionError("WideCharToMultiByte");
    }
    bytes.resize(static_cast<std::size_t>(written));
    return bytes;
}
