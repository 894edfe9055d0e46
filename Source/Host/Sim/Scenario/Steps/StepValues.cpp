/*
 * Turns JSON step values into the typed values that runs use, and throws StepValueError with text
 * that names the step and says what it takes. Whole-value checks such as Flag, Whole and HexBytes
 * judge the entire value. Field checks read one member of an object that Fields has accepted, and
 * their Optional forms return nothing or an empty result when the member is absent. Field errors
 * go through FieldFails, so they share one wording. Numbers are tested against their range before
 * get<> converts them, so a conversion never wraps.
 */
#include "Host/Sim/Scenario/Steps/StepValues.h"

#include "Host/Sim/Scenario/Steps/StepRow.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace host::sim::step_values
{
    namespace
    {
        // Example message: "server_rpc" field "timestamp" must be a number from 0 to 0xFFFFFFFF.
        // {:?} quotes and escapes both names.
        [[noreturn]] void FieldFails(std::string_view step, const char* field, std::string_view must)
        {
            throw StepValueError(fmt::format("{:?} field {:?} must be {}", step, field, must));
        }

        // nlohmann's parser stores non-negative integers as unsigned and negative ones as signed,
        // so both forms are tested. Floats fail both tests. Example: 4294967295 passes, while
        // 4294967296, -1 and 1.0 fail.
        bool IsNumber32(const nlohmann::json& value)
        {
            constexpr std::uint64_t kHighest = std::numeric_limits<std::uint32_t>::max();
            if (value.is_number_unsigned())
            {
                return value.get<std::uint64_t>() <= kHighest;
            }
            return value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
                   static_cast<std::uint64_t>(value.get<std::int64_t>()) <= kHighest;
        }

        // Integers pass too. The magnitude bound keeps get<float> from turning a large double into
        // infinity. Example: 1e39 fails and 3.5 passes.
        bool IsReal(const nlohmann::json& value)
        {
            return value.is_number() && std::isfinite(value.get<double>()) &&
                   std::abs(value.get<double>()) <= std::numeric_limits<float>::max();
        }

        // Accepts both cases; -1 marks anything that is not a hex digit.
        int HexDigit(char c)
        {
            if (c >= '0' && c <= '9')
            {
                return c - '0';
            }
            if (c >= 'a' && c <= 'f')
            {
                return c - 'a' + 10;
            }
            if (c >= 'A' && c <= 'F')
            {
                return c - 'A' + 10;
            }
            return -1;
        }

        // Nothing unless the value is a text of hex digit pairs.
        std::optional<std::vector<std::uint8_t>> ParseHex(const nlohmann::json& value)
        {
            if (!value.is_string())
            {
                return std::nullopt;
            }
            const std::string& text = value.get_ref<const std::string&>();
            // Odd lengths are rejected before the loop, so text[at + 1] always stays inside the
            // text.
            if (text.size() % 2 != 0)
            {
                return std::nullopt;
            }
            std::vector<std::uint8_t> bytes;
            for (std::size_t at = 0; at < text.size(); at += 2)
            {
                const int high = HexDigit(text[at]);
                const int low = HexDigit(text[at + 1]);
                if (high < 0 || low < 0)
                {
                    return std::nullopt;
                }
                // The high digit comes first: "dd" gives 13 * 16 + 13 = 221. An empty text leaves
                // an empty vector here, not nothing.
                bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
            }
            return bytes;
        }
    }

    bool Flag(const nlohmann::json& value, std::string_view step)
    {
        if (!value.is_boolean())
        {
            throw StepValueError(fmt::format("{:?} takes true or false", step));
        }
        return value.get<bool>();
    }

    bool OnlyTrue(const nlohmann::json& value, std::string_view step)
    {
        // Only the boolean true passes; false and every other value throw.
        if (value != true)
        {
            throw StepValueError(fmt::format("{:?} takes true", step));
        }
        return true;
    }

    std::string Text(const nlohmann::json& value, std::string_view step)
    {
        if (!value.is_string())
        {
            throw StepValueError(fmt::format("{:?} takes a text", step));
        }
        return value.get<std::string>();
    }

    // The unsigned test must run before get<std::int64_t>, which would turn a value above
    // INT64_MAX negative and let it slip under high. Example: 18446744073709551615 with a high of
    // 255 fails at that test, and 3.0 fails as a non-integer.
    std::int64_t Whole(const nlohmann::json& value, std::int64_t low, std::int64_t high, std::string_view step,
                       std::string_view takes)
    {
        // Numbers beyond the signed range are out of every range a step takes.
        if (!value.is_number_integer() ||
            (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high)) ||
            value.get<std::int64_t>() < low || value.get<std::int64_t>() > high)
        {
            throw StepValueError(fmt::format("{:?} takes {}", step, takes));
        }
        return value.get<std::int64_t>();
    }

    // An empty text is refused here, unlike in OptionalHexField, so a raw packet always has at
    // least one byte.
    std::vector<std::uint8_t> HexBytes(const nlohmann::json& value, std::string_view step)
    {
        std::optional<std::vector<std::uint8_t>> bytes = ParseHex(value);
        if (!bytes || bytes->empty())
        {
            throw StepValueError(fmt::format("{:?} takes one or more bytes as hex digits (\"dd0102\")", step));
        }
        return std::move(*bytes);
    }

    const nlohmann::json& Fields(const nlohmann::json& value, std::initializer_list<const char*> fields,
                                 std::string_view step)
    {
        // Only checks that the fields are present. Their types are left to the field readers,
        // which the caller runs on the same object this returns.
        if (!value.is_object() ||
            !std::all_of(fields.begin(), fields.end(), [&](const char* field) { return value.contains(field); }))
        {
            throw StepValueError(fmt::format("{:?} is missing a field", step));
        }
        return value;
    }

    std::uint32_t Number32(const nlohmann::json& object, const char* field, std::string_view step)
    {
        // When the field is missing, at throws nlohmann's out_of_range rather than StepValueError,
        // so callers must require the field through Fields first.
        const nlohmann::json& value = object.at(field);
        if (!IsNumber32(value))
        {
            FieldFails(step, field, "a number from 0 to 0xFFFFFFFF");
        }
        // IsNumber32 has already bounded the value, so get<std::uint32_t> keeps it exactly.
        return value.get<std::uint32_t>();
    }

    std::optional<std::uint32_t> OptionalNumber32(const nlohmann::json& object, const char* field,
                                                  std::string_view step)
    {
        if (!object.contains(field))
        {
            return std::nullopt;
        }
        return Number32(object, field, step);
    }

    std::vector<std::uint32_t> Numbers32(const nlohmann::json& object, const char* field, std::string_view step)
    {
        std::vector<std::uint32_t> numbers;
        // An absent field gives the same empty list as [].
        if (!object.contains(field))
        {
            return numbers;
        }
        const nlohmann::json& list = object.at(field);
        // Every element is tested before any is converted, so an error never leaves a half-filled
        // result.
        if (!list.is_array() || !std::all_of(list.begin(), list.end(), IsNumber32))
        {
            FieldFails(step, field, "a list of numbers from 0 to 0xFFFFFFFF");
        }
        for (const nlohmann::json& number : list)
        {
            numbers.push_back(number.get<std::uint32_t>());
        }
        return numbers;
    }

    std::vector<std::string> Texts(const nlohmann::json& object, const char* field, std::string_view step)
    {
        const nlohmann::json& list = object.at(field);
        if (!list.is_array() ||
            !std::all_of(list.begin(), list.end(), [](const nlohmann::json& text) { return text.is_string(); }))
        {
            FieldFails(step, field, "a list of texts");
        }
        // There is no absent case: a missing field throws from at.
        return list.get<std::vector<std::string>>();
    }

    std::vector<std::uint8_t> OptionalHexField(const nlohmann::json& object, const char* field, std::string_view step)
    {
        if (!object.contains(field))
        {
            return {};
        }
        // Unlike HexBytes, "" is accepted and gives no bytes, the same as leaving the field out.
        std::optional<std::vector<std::uint8_t>> bytes = ParseHex(object.at(field));
        if (!bytes)
        {
            FieldFails(step, field, "bytes as hex digits (\"dd0102\")");
        }
        return std::move(*bytes);
    }

    std::optional<bool> OptionalFlag(const nlohmann::json& object, const char* field, std::string_view step)
    {
        if (!object.contains(field))
        {
            return std::nullopt;
        }
        if (!object.at(field).is_boolean())
        {
            FieldFails(step, field, "true or false");
        }
        return object.at(field).get<bool>();
    }

    std::optional<float> OptionalReal(const nlohmann::json& object, const char* field, std::string_view step)
    {
        if (!object.contains(field))
        {
            return std::nullopt;
        }
        if (!IsReal(object.at(field)))
        {
            FieldFails(step, field, "a number");
        }
        // IsReal has bounded the magnitude; get<float> may still round the double to the nearest
        // float.
        return object.at(field).get<float>();
    }

    std::optional<std::vector<float>> Reals(const nlohmann::json& value, std::size_t count)
    {
        // Returns nothing instead of throwing, so each caller can word its own error. Example: [1,
        // 2] with count 3 gives nothing.
        if (!value.is_array() || value.size() != count || !std::all_of(value.begin(), value.end(), IsReal))
        {
            return std::nullopt;
        }
        return value.get<std::vector<float>>();
    }

    void OnlyFields(const nlohmann::json& object, std::initializer_list<const char*> known, std::string_view step)
    {
        // Only names are checked, not values; an empty object passes.
        for (const auto& item : object.items())
        {
            const std::string& field = item.key();
            if (std::none_of(known.begin(), known.end(), [&](const char* name) { return field == name; }))
            {
                throw StepValueError(fmt::format("{:?} has the unknown field {:?}", step, field));
            }
        }
    }

    std::string Choice(const nlohmann::json& object, const char* field, std::initializer_list<const char*> choices,
                       const char* fallback, std::string_view step)
    {
        if (!object.contains(field))
        {
            // The fallback is returned without being checked against the choices.
            return fallback;
        }
        const nlohmann::json& value = object.at(field);
        if (!value.is_string() || std::find(choices.begin(), choices.end(), value.get<std::string>()) == choices.end())
        {
            // Example: choices {"a", "b"} give the message "step" field "f" must be "a" or "b".
            std::string names;
            for (const char* choice : choices)
            {
                names += fmt::format("{}{:?}", names.empty() ? "" : " or ", choice);
            }
            FieldFails(step, field, names);
        }
        return value.get<std::string>();
    }

    std::optional<game::Vector3> OptionalPoint(const nlohmann::json& object, const char* field, std::string_view step)
    {
        if (!object.contains(field))
        {
            return std::nullopt;
        }
        const std::optional<std::vector<float>> xyz = Reals(object.at(field), 3);
        if (!xyz)
        {
            throw StepValueError(fmt::format("{:?} field {:?} must be [x, y, z], three numbers", step, field));
        }
        // The list order is x, y, z.
        return game::Vector3{(*xyz)[0], (*xyz)[1], (*xyz)[2]};
    }
}
