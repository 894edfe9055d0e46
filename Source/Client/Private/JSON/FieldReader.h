#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

// Reading a definition file's fields with messages that name the field:
//
//   JSON::FieldReader reader(document);
//   const std::int64_t id = reader.Integer("id");              // "Field .id must be an integer, but is 'number'"
//   const auto type = reader.Enum("type", kPedTypes);          // "Field .type has invalid enum value"
//   const auto flags = reader.Flags("flags", kPedFlags);       // "Field .flags is invalid flags. Item 0 is not a valid flag"
//
// Every failure raises DeserializationFail with its message. A key that is
// missing, or a value that is not an object, gives "Required field .<key>
// does not exist".
namespace JSON
{
    class DeserializationFail : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    // One step of a field's path: an object key or an array index.
    using PathElement = std::variant<std::string, std::size_t>;

    class FieldReader
    {
    public:
        explicit FieldReader(const nlohmann::json& value, std::vector<PathElement> path = {});

        // The path as written in messages: keys joined with ".", indexes as
        // "[n]" ("audio.colors[2]"; empty at the top level).
        std::string PathText() const;

        // The value of `key`; throws for a missing key.
        const nlohmann::json& Required(std::string_view key) const;

        std::int64_t Integer(std::string_view key) const;
        std::string Text(std::string_view key) const;

        template <typename T>
        T Enum(std::string_view key, const std::unordered_map<std::string, T>& table) const
        {
            const auto found = table.find(EnumText(key));
            if (found == table.end())
            {
                Fail(key, "has invalid enum value");
            }
            return found->second;
        }

        // The OR of the values of an array of names; 0 for an empty array.
        template <typename T>
        T Flags(std::string_view key, const std::unordered_map<std::string, T>& table) const
        {
            T flags{};
            const nlohmann::json& items = FlagItems(key);
            for (std::size_t i = 0; i < items.size(); ++i)
            {
                const auto found = table.find(FlagText(key, items[i], i));
                if (found == table.end())
                {
                    Fail(key, "is invalid flags. Item " + std::to_string(i) + " is not a valid flag");
                }
                flags = static_cast<T>(flags | found->second);
            }
            return flags;
        }

        // "Field <path>.<key> <what>".
        [[noreturn]] void Fail(std::string_view key, const std::string& what) const;

    private:
        std::string FieldName(std::string_view key) const;
        std::string EnumText(std::string_view key) const;
        const nlohmann::json& FlagItems(std::string_view key) const;
        std::string FlagText(std::string_view key, const nlohmann::json& item, std::size_t index) const;

        const nlohmann::json& value_;
        std::vector<PathElement> path_;
    };
}
