/*
 * Parses long options against a table of OptionRow entries and formats the same table as help
 * text. Arguments stores each given option's value by name when it is built. Number, Share and
 * Unsigned parse the stored text on each call: they return the fallback when the option is absent
 * and throw UsageError naming the allowed range when it is invalid. PrintLine writes and flushes
 * each line at once.
 */
#include "Tools/VoiceServer/CommandLine.h"

#include <cstdio>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace voice::reference
{
    namespace
    {
        std::string Option(std::string_view name)
        {
            return "--" + std::string(name);
        }

        // Trims std::to_string's six decimals for messages: 0.5 gives "0.500000", then "0.5";
        // 23999.0 gives "23999" once the trailing dot goes. The text always has a dot, so the zero
        // trim never reaches integer digits.
        std::string FormatNumber(double value)
        {
            std::string text = std::to_string(value);
            text.erase(text.find_last_not_of('0') + 1);
            if (text.back() == '.')
            {
                text.pop_back();
            }
            return text;
        }
    }

    std::string OptionsHelp(std::span<const OptionRow> rows)
    {
        std::string text;
        for (const OptionRow& row : rows)
        {
            std::string left = "  " + Option(row.name);
            if (!row.value.empty())
            {
                left += ' ';
                left += row.value;
            }
            // Pads the left column to 26 characters, or to its length plus two when longer, so
            // help texts line up. For example, "  --server ADDRESS:PORT" is 23 characters and is
            // padded to 26.
            left.resize(std::max<std::size_t>(left.size() + 2, 26), ' ');
            text += left;
            text += row.help;
            text += '\n';
        }
        return text;
    }

    Arguments::Arguments(std::span<const OptionRow> rows, std::span<const std::string_view> arguments)
    {
        for (std::size_t i = 0; i < arguments.size(); ++i)
        {
            const std::string_view argument = arguments[i];
            // Every argument must be an option; positional words are refused.
            if (argument.substr(0, 2) != "--")
            {
                throw UsageError("unexpected argument '" + std::string(argument) + "'");
            }
            const std::string_view name = argument.substr(2);
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const OptionRow& s) { return s.name == name; });
            if (row == rows.end())
            {
                throw UsageError("unknown option '" + std::string(argument) + "'");
            }
            // A repeated option is an error rather than the later value winning.
            if (values_.contains(name))
            {
                throw UsageError(Option(name) + " is given twice");
            }
            std::string value;
            if (!row->value.empty())
            {
                // A valued option at the very end lacks its value. Otherwise the next argument is
                // taken as the value even if it starts with "--": "--server --player" makes
                // "--player" the server text.
                if (i + 1 == arguments.size())
                {
                    throw UsageError(Option(name) + " needs a value (" + std::string(row->value) + ")");
                }
                value = arguments[++i];
            }
            // An option with no value column is stored with an empty string, so Has still sees it.
            values_.emplace(std::string(name), std::move(value));
        }
    }

    bool Arguments::Has(std::string_view name) const
    {
        return values_.find(name) != values_.end();
    }

    std::optional<std::string> Arguments::Value(std::string_view name) const
    {
        const auto found = values_.find(name);
        if (found == values_.end())
        {
            return std::nullopt;
        }
        return found->second;
    }

    std::string Arguments::Required(std::string_view name) const
    {
        std::optional<std::string> value = Value(name);
        if (!value)
        {
            throw UsageError(Option(name) + " is required");
        }
        return *value;
    }

    double Arguments::Number(std::string_view name, double low, double high, double fallback) const
    {
        const std::optional<std::string> text = Value(name);
        if (!text)
        {
            return fallback;
        }
        double value = 0;
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        // Rejects empty text, trailing characters (from_chars stops at the first one it cannot
        // use), infinities, NaN and values outside low to high. For example, Share refuses "0.5x"
        // and "inf" but takes "1".
        if (text->empty() || error != std::errc() || end != text->data() + text->size() || !std::isfinite(value) ||
            value < low || value > high)
        {
            throw UsageError(Option(name) + " must be a number from " + FormatNumber(low) + " to " +
                             FormatNumber(high) + ", not '" + *text + "'");
        }
        return value;
    }

    double Arguments::Share(std::string_view name, double fallback) const
    {
        return Number(name, 0.0, 1.0, fallback);
    }

    // Same checks for whole numbers. from_chars takes no sign or spaces here, so "-1" and "+5"
    // fail, and a value too large for 64 bits reports an error.
    std::uint64_t Arguments::Unsigned(std::string_view name, std::uint64_t high, std::uint64_t fallback) const
    {
        const std::optional<std::string> text = Value(name);
        if (!text)
        {
            return fallback;
        }
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        if (text->empty() || error != std::errc() || end != text->data() + text->size() || value > high)
        {
            throw UsageError(Option(name) + " must be a whole number from 0 to " + std::to_string(high) + ", not '" +
                             *text + "'");
        }
        return value;
    }

    void PrintLine(const std::string& line)
    {
        // Writes the line and its newline in one call and flushes at once, so each line appears
        // immediately even when stdout is a pipe.
        std::fputs((line + '\n').c_str(), stdout);
        std::fflush(stdout);
    }
}
