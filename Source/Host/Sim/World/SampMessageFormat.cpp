/*
 * Reimplements printf for SA:MP's message formats. Format walks the text, copies plain characters,
 * turns %% into one percent sign, and collects each placeholder's flags, width, precision and
 * conversion into a small spec. FormatOne checks the next argument against that conversion,
 * through WholeArgument or get_if. Only then does Convert hand the spec and a value of the
 * matching C type to snprintf, so a patched format never makes the C runtime read an argument of
 * the wrong type. A mismatch, an unknown conversion or a wrong argument count throws
 * std::invalid_argument.
 */
#include "Host/Sim/World/SampMessageFormat.h"

#include <fmt/format.h>

#include <cstdio>
#include <limits>
#include <stdexcept>
#include <vector>

namespace host::sim::samp_message_format
{
    namespace
    {
        // This caps a width or precision at 999; a longer run, such as the four digits of %1000d,
        // throws rather than being cut.
        constexpr std::size_t kMostDigits = 3;

        // The digits at `at`, at most three of them.
        std::string_view Digits(std::string_view format, std::size_t& at)
        {
            // A run of no digits is allowed and yields an empty view, so "%-s" and "%.f" pass
            // unchanged; `at` is left on the first non-digit.
            const std::size_t start = at;
            while (at < format.size() && format[at] >= '0' && format[at] <= '9')
            {
                ++at;
            }
            if (at - start > kMostDigits)
            {
                throw std::invalid_argument(
                    fmt::format("a width or precision of more than {} digits in {:?}", kMostDigits, format));
            }
            return format.substr(start, at - start);
        }

        // One conversion of the C runtime; `spec` has been checked to hold
        // exactly one placeholder, of the type passed.
        template <typename T>
        std::string Convert(const std::string& spec, T value)
        {
            // The first call, with a null buffer and size 0, only measures: for "%5d" and 42 it
            // returns 5, so `out` gets 6 chars, the extra one for the terminator snprintf writes.
            const int size = std::snprintf(nullptr, 0, spec.c_str(), value);
            if (size < 0)
            {
                throw std::invalid_argument(fmt::format("the placeholder {:?} cannot be formatted", spec));
            }
            std::vector<char> out(static_cast<std::size_t>(size) + 1);
            std::snprintf(out.data(), out.size(), spec.c_str(), value);
            // The string is built from `size` rather than from the buffer, so the terminator stays
            // out.
            return std::string(out.data(), static_cast<std::size_t>(size));
        }

        std::int64_t WholeArgument(const Argument& argument, std::int64_t low, std::int64_t high,
                                   const std::string& spec)
        {
            // A double or a text given to a whole-number placeholder fails here, just like an
            // out-of-range number: 4294967296 for %u is above 0xFFFFFFFF and throws instead of
            // wrapping.
            const auto* whole = std::get_if<std::int64_t>(&argument);
            if (whole == nullptr || *whole < low || *whole > high)
            {
                throw std::invalid_argument(
                    fmt::format("the placeholder {:?} takes a whole number from {} to {}", spec, low, high));
            }
            return *whole;
        }

        std::string FormatOne(const std::string& spec, char conversion, const Argument& argument)
        {
            switch (conversion)
            {
            case 'd':
            case 'i':
                // int is what %d and %i read from the variadic list, and the range check above
                // makes the narrowing cast lossless.
                return Convert(spec, static_cast<int>(WholeArgument(argument, std::numeric_limits<std::int32_t>::min(),
                                                                    std::numeric_limits<std::int32_t>::max(), spec)));
            case 'u':
            case 'x':
            case 'X':
                return Convert(spec, static_cast<unsigned>(WholeArgument(
                                         argument, 0, std::numeric_limits<std::uint32_t>::max(), spec)));
            // %f also takes a whole number, widened to double: 3 prints as "3.000000".
            case 'f':
                if (const auto* whole = std::get_if<std::int64_t>(&argument))
                {
                    return Convert(spec, static_cast<double>(*whole));
                }
                if (const auto* real = std::get_if<double>(&argument))
                {
                    return Convert(spec, *real);
                }
                throw std::invalid_argument(fmt::format("the placeholder {:?} takes a number", spec));
            case 's':
                if (const auto* text = std::get_if<std::string>(&argument))
                {
                    // snprintf gets the text through c_str, so a text holding a zero byte ends
                    // there.
                    return Convert(spec, text->c_str());
                }
                throw std::invalid_argument(fmt::format("the placeholder {:?} takes a text", spec));
            default:
                throw std::invalid_argument(fmt::format("the placeholder {:?} is not one SA:MP's messages use", spec));
            }
        }
    }

    std::string Format(std::string_view format, std::span<const Argument> arguments)
    {
        std::string out;
        // `next` counts the arguments used, which equals the number of placeholders seen so far.
        std::size_t next = 0;
        std::size_t at = 0;
        while (at < format.size())
        {
            const char c = format[at++];
            if (c != '%')
            {
                out += c;
                continue;
            }
            // A doubled percent consumes no argument.
            if (at < format.size() && format[at] == '%')
            {
                out += '%';
                ++at;
                continue;
            }
            std::string spec = "%";
            // Flags may repeat and come in any order: "%-08.3f" collects "-0", then width "8",
            // then "." and "3", then 'f'.
            while (at < format.size() && std::string_view("-+ 0#").find(format[at]) != std::string_view::npos)
            {
                spec += format[at++];
            }
            spec += Digits(format, at);
            if (at < format.size() && format[at] == '.')
            {
                spec += format[at++];
                spec += Digits(format, at);
            }
            // A format ending in "%5" or "%-." runs out before its conversion character.
            if (at >= format.size())
            {
                throw std::invalid_argument(fmt::format("a placeholder without a conversion ends {:?}", format));
            }
            // Any character is accepted as the conversion here; FormatOne rejects those it does
            // not handle, such as 'c', or the 'l' of "%ld".
            const char conversion = format[at++];
            spec += conversion;
            if (next >= arguments.size())
            {
                throw std::invalid_argument(fmt::format("no argument for the placeholder {:?} of {:?}", spec, format));
            }
            out += FormatOne(spec, conversion, arguments[next++]);
        }
        // Extra arguments are an error too, so a format patched to drop a placeholder is caught.
        if (next != arguments.size())
        {
            throw std::invalid_argument(
                fmt::format("{} arguments for the {} placeholders of {:?}", arguments.size(), next, format));
        }
        return out;
    }
}
