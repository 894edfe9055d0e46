#include "Host/Sim/Scenario/Steps/StepValues.h"

#include "Host/Sim/Scenario/Steps/StepRow.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace host::sim::step_values
{
    namespace
    {
        [[noreturn]] void FieldFails(std::string_view step, const char* field, std::string_view must)
        {
            throw StepValueError(fmt::format("{:?} field {:?} must be {}", step, field, must));
        }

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
    }

    bool Flag(const nlohmann::json& value, std::string_view step)
    {
        if (!value.is_boolean())
        {
            throw StepValueError(fmt::format("{:?} takes true or false", step));
        }
        return value.get<bool>();
    }

    std::string Text(const nlohmann::json& value, std::string_view step)
    {
        if (!value.is_string())
        {
            throw StepValueError(fmt::format("{:?} takes a text", step));
        }
        return value.get<std::string>();
    }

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

    const nlohmann::json& Fields(const nlohmann::json& value, std::initializer_list<const char*> fields,
                                 std::string_view step)
    {
        if (!value.is_object() ||
            !std::all_of(fields.begin(), fields.end(), [&](const char* field) { return value.contains(field); }))
        {
            throw StepValueError(fmt::format("{:?} is missing a field", step));
        }
        return value;
    }

    std::uint32_t Number32(const nlohmann::json& object, const char* field, std::string_view step)
    {
        const nlohmann::json& value = object.at(field);
        if (!IsNumber32(value))
        {
            FieldFails(step, field, "a number from 0 to 0xFFFFFFFF");
        }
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
        if (!object.contains(field))
        {
            return numbers;
        }
        const nlohmann::json& list = object.at(field);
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
        return list.get<std::vector<std::string>>();
    }

    std::string Choice(const nlohmann::json& object, const char* field, std::initializer_list<const char*> choices,
                       const char* fallback, std::string_view step)
    {
        if (!object.contains(field))
        {
            return fallback;
        }
        const nlohmann::json& value = object.at(field);
        if (!value.is_string() || std::find(choices.begin(), choices.end(), value.get<std::string>()) == choices.end())
        {
            std::string names;
            for (const char* choice : choices)
            {
                names += fmt::format("{}{:?}", names.empty() ? "" : " or ", choice);
            }
            FieldFails(step, field, names);
        }
        return value.get<std::string>();
    }
}
