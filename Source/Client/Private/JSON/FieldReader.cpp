/*
 * Reads typed fields from one JSON value and turns every mismatch into a DeserializationFail whose
 * message names the field by its path. Required finds the value, the typed readers check its JSON
 * type, and Fail or Required build the message from PathText plus the key. The path is fixed at
 * construction and never changes.
 */
#include "Client/Private/JSON/FieldReader.h"

#include <fmt/format.h>

namespace JSON
{
    FieldReader::FieldReader(const nlohmann::json& value, std::vector<PathElement> path)
        : value_(value), path_(std::move(path))
    {
    }

    std::string FieldReader::PathText() const
    {
        std::string text;
        // Keys are joined with dots and indexes are appended as "[n]" with no dot: {"audio",
        // "colors", 2} gives "audio.colors[2]", and {0, "name"} gives "[0].name".
        for (const PathElement& element : path_)
        {
            if (const auto* key = std::get_if<std::string>(&element))
            {
                if (!text.empty())
                {
                    text += '.';
                }
                text += *key;
            }
            else
            {
                text += fmt::format("[{}]", std::get<std::size_t>(element));
            }
        }
        return text;
    }

    std::string FieldReader::FieldName(std::string_view key) const
    {
        // At the top level the path is empty, so key "id" gives ".id", the form the header's
        // messages show.
        return PathText() + "." + std::string(key);
    }

    void FieldReader::Fail(std::string_view key, const std::string& what) const
    {
        throw DeserializationFail("Field " + FieldName(key) + " " + what);
    }

    const nlohmann::json& FieldReader::Required(std::string_view key) const
    {
        // A value that is not an object falls through to the same missing-field message as an
        // absent key.
        if (value_.is_object())
        {
            const auto found = value_.find(key);
            if (found != value_.end())
            {
                return *found;
            }
        }
        throw DeserializationFail("Required field " + FieldName(key) + " does not exist");
    }

    std::int64_t FieldReader::Integer(std::string_view key) const
    {
        const nlohmann::json& value = Required(key);
        // is_number_integer is also true for unsigned numbers, so the unsigned case has to be
        // tested first.
        if (value.is_number_unsigned())
        {
            // What does not fit a signed 64-bit value keeps its low bits, as
            // the narrower fields it is stored in would.
            return static_cast<std::int64_t>(value.get<std::uint64_t>());
        }
        // Floats such as 1.5, strings and the other types fail here with their type name.
        if (!value.is_number_integer())
        {
            Fail(key, fmt::format("must be an integer, but is '{}'", value.type_name()));
        }
        return value.get<std::int64_t>();
    }

    std::string FieldReader::Text(std::string_view key) const
    {
        const nlohmann::json& value = Required(key);
        if (!value.is_string())
        {
            Fail(key, fmt::format("must be a string, but is {}", value.type_name()));
        }
        return value.get<std::string>();
    }

    std::string FieldReader::EnumText(std::string_view key) const
    {
        // Enum names are read as plain strings, so a non-string enum value fails with Text's
        // message.
        return Text(key);
    }

    const nlohmann::json& FieldReader::FlagItems(std::string_view key) const
    {
        const nlohmann::json& value = Required(key);
        if (!value.is_array())
        {
            Fail(key, fmt::format("must be an array, but actually is {}", value.type_name()));
        }
        return value;
    }

    std::string FieldReader::FlagText(std::string_view key, const nlohmann::json& item, std::size_t index) const
    {
        if (!item.is_string())
        {
            // Fail never returns, so the get below runs only on strings; index counts from 0, as
            // the message in Flags does.
            Fail(key, fmt::format("is invalid flags. Item {} is not a string but {}", index, item.type_name()));
        }
        return item.get<std::string>();
    }
}
