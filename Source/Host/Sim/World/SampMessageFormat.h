#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// How SA:MP fills the placeholders of its own messages: its C runtime's
// printf, for the conversions its messages use. The format comes from the
// process's memory (a site may have been patched), so every placeholder is
// checked against its argument before anything is formatted.
namespace host::sim::samp_message_format
{
    // What a placeholder takes: a whole number, a real number, or ANSI text.
    using Argument = std::variant<std::int64_t, double, std::string>;

    // Fills `format` (ANSI) with `arguments`, in order: %d and %i take a
    // 32-bit signed whole number, %u, %x and %X a 32-bit unsigned one, %f a
    // number, %s a text, each with the flags "-+ 0#", a width and a
    // precision of up to three digits; %% is a percent sign. Throws
    // std::invalid_argument for any other placeholder, a placeholder without
    // an argument or with one that does not fit it, and arguments left over.
    std::string Format(std::string_view format, std::span<const Argument> arguments);
}
