#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

// The options of velmora-voice-server's commands: "--name value" and
// "--flag", each at most once, described by a table that also writes the help.
namespace voice::reference
{
    // A mistake in the command line; the program says it and exits with 2.
    class UsageError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    struct OptionRow
    {
        std::string_view name;    // without the leading "--"
        std::string_view value;   // what its value is, or empty for a flag
        std::string_view help;
    };

    // The options' part of a help text, one option a line.
    std::string OptionsHelp(std::span<const OptionRow> rows);

    class Arguments
    {
    public:
        // Throws UsageError for an unknown option, a missing value, an
        // option given twice or anything that is not an option.
        Arguments(std::span<const OptionRow> rows, std::span<const std::string_view> arguments);

        bool Has(std::string_view name) const;
        std::optional<std::string> Value(std::string_view name) const;
        std::string Required(std::string_view name) const;

        // Typed values; UsageError naming the option when the text is not one.
        double Share(std::string_view name, double fallback) const;
        double Number(std::string_view name, double low, double high, double fallback) const;
        std::uint64_t Unsigned(std::string_view name, std::uint64_t high, std::uint64_t fallback) const;

    private:
        std::map<std::string, std::string, std::less<>> values_;
    };

    // A line on standard output, flushed at once (the program's output is
    // read line by line by scripts and tests).
    void PrintLine(const std::string& line);
}
