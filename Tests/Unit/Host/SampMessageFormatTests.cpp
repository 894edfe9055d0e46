/*
 * Checks the formatter that fills printf-style placeholders in message texts from a list of
 * integer, floating-point or string arguments. The first test compares finished texts across
 * widths, precisions, flags and %% escapes. The second expects std::invalid_argument for any text
 * whose placeholders do not match the arguments in count, type or range. It also expects that
 * error for forms such as %n, * widths, very large widths or precisions, and a trailing lone %.
 */
#include "Host/Sim/World/SampMessageFormat.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    namespace format = host::sim::samp_message_format;
    using Arguments = std::vector<format::Argument>;

    TEST(SampMessageFormat, FillsThePlaceholdersOfSampsMessagesAsItsRuntimeDoes)
    {
        struct Case
        {
            std::string text;
            Arguments arguments;
            std::string expected;
        };
        const std::string longName(80, 'n');
        // %.64s cuts the 80-character name to 64 characters, and %u takes the top of the unsigned
        // 32-bit range. An integer 12 fills %.2f as 12.00, and 0.0005 rounds to 0.001 under %.3f.
        const Case cases[] = {
            {"Connecting to %s:%d...", {std::string("127.0.0.1"), std::int64_t{7777}}, "Connecting to 127.0.0.1:7777..."},
            {"Connected to %.64s", {longName}, "Connected to " + std::string(64, 'n')},
            {"(%u) (%d)", {std::int64_t{4294967295}, std::int64_t{-2147483648}}, "(4294967295) (-2147483648)"},
            {"HP: %.1f, %.2fm, %.3f", {1000.0, std::int64_t{12}, 0.0005}, "HP: 1000.0, 12.00m, 0.001"},
            {"sa-mp-%03i.png", {std::int64_t{7}}, "sa-mp-007.png"},
            {"%x %X %-4d|%+d", {std::int64_t{255}, std::int64_t{255}, std::int64_t{5}, std::int64_t{5}}, "ff FF 5   |+5"},
            {"100%% and no arguments", {}, "100% and no arguments"},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(format::Format(c.text, c.arguments), c.expected) << c.text;
        }
    }

    // The text comes from the process's memory: a placeholder the runtime
    // would read or write beyond its arguments with is refused before
    // anything is formatted.
    TEST(SampMessageFormat, RefusesPlaceholdersItsArgumentsDoNotFit)
    {
        struct Case
        {
            std::string text;
            Arguments arguments;
        };
        // Covers both too few and too many arguments. %u refuses -1, and %d refuses 2147483648,
        // one past the signed 32-bit maximum. A % at the very end has no conversion.
        const Case cases[] = {
            {"%s:%d", {std::string("host")}},
            {"%d", {std::int64_t{1}, std::int64_t{2}}},
            {"%d", {std::string("1")}},
            {"%s", {std::int64_t{1}}},
            {"%u", {std::int64_t{-1}}},
            {"%d", {std::int64_t{2147483648}}},
            {"%f", {std::string("1.5")}},
            {"%n", {std::int64_t{0}}},
            {"%*d", {std::int64_t{3}, std::int64_t{1}}},
            {"%1000d", {std::int64_t{1}}},
            {"%.1000f", {1.0}},
            {"ends in %", {}},
        };
        for (const Case& c : cases)
        {
            EXPECT_THROW(format::Format(c.text, c.arguments), std::invalid_argument) << c.text;
        }
    }
}
