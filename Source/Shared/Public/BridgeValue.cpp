/*
 * Converts between JSON text and a list of bridge::Value. ParseArguments parses with
 * nlohmann::json under a callback that throws TooDeep once nesting passes the limit. ReadValue and
 * ReadList then walk the tree recursively, carrying the list depth and writing the first failure
 * into error. WriteValue walks a Value the other way, wrapping each double as {"d": ...} so it
 * cannot come back as an integer. The getters hand out references to shared empty objects when the
 * type does not match.
 */
#include "Shared/Public/BridgeValue.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace
{
    using Json = nlohmann::json;

    // Thrown only from the parse callback to abort parsing; caught in ParseArguments.
    struct TooDeep
    {
    };

    // These static empties let GetString and GetList return a reference even when the value holds
    // another type.
    const std::string kEmptyString;
    const bridge::List kEmptyList;

    // Maps the three spellings WriteValue uses for non-finite doubles; any other text gives
    // nothing.
    std::optional<double> SpecialDouble(const std::string& text)
    {
        if (text == "NaN")
        {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (text == "Infinity")
        {
            return std::numeric_limits<double>::infinity();
        }
        if (text == "-Infinity")
        {
            return -std::numeric_limits<double>::infinity();
        }
        return std::nullopt;
    }

    bool ReadValue(const Json& json, std::size_t depth, bridge::Value& out, std::string& error);

    bool ReadList(const Json& array, std::size_t depth, bridge::List& out, std::string& error)
    {
        // depth counts this list, with the event's own list at 1, so a 65th nested level fails
        // here.
        if (depth > bridge::kMaxDepth)
        {
            error = "lists nest deeper than " + std::to_string(bridge::kMaxDepth) + " levels";
            return false;
        }
        out.reserve(array.size());
        for (const Json& element : array)
        {
            bridge::Value value;
            if (!ReadValue(element, depth, value, error))
            {
                return false;
            }
            out.push_back(std::move(value));
        }
        return true;
    }

    bool ReadDouble(const Json& object, bridge::Value& out, std::string& error)
    {
        const auto found = object.find("d");
        // The object needs exactly one member, named "d": {"d": 1, "x": 2} and {} both fail.
        if (object.size() != 1 || found == object.end())
        {
            error = "an object that is not a double";
            return false;
        }
        // An integer such as {"d": 3} is accepted too and becomes 3.0.
        if (found->is_number())
        {
            out = bridge::Value::Double(found->get<double>());
            return true;
        }
        if (found->is_string())
        {
            if (const std::optional<double> special = SpecialDouble(found->get_ref<const std::string&>()))
            {
                out = bridge::Value::Double(*special);
                return true;
            }
        }
        error = "a double that is not a number";
        return false;
    }

    bool ReadValue(const Json& json, std::size_t depth, bridge::Value& out, std::string& error)
    {
        switch (json.type())
        {
        case Json::value_t::null:
            out = bridge::Value();
            return true;
        case Json::value_t::boolean:
            out = bridge::Value::Bool(json.get<bool>());
            return true;
        case Json::value_t::string:
            out = bridge::Value::String(json.get<std::string>());
            return true;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: {
            // An unsigned JSON number can fail only at the top, a signed one at both ends.
            // 2147483648 fails and -2147483648 passes, and get<int64_t> below is then exact.
            if (json.is_number_unsigned() ? json.get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max()
                                          : json.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
                                                json.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max())
            {
                error = "an integer outside 32 bits";
                return false;
            }
            out = bridge::Value::Int(static_cast<std::int32_t>(json.get<std::int64_t>()));
            return true;
        }
        case Json::value_t::number_float:
            // nlohmann stores any number with a fraction or exponent, such as 1.0, as a float, so
            // a double must come inside its {"d": ...} object.
            error = "a double written without its marker";
            return false;
        case Json::value_t::array: {
            bridge::List list;
            // Each nested array goes one level deeper, while elements that are not lists pass
            // depth on unchanged.
            if (!ReadList(json, depth + 1, list, error))
            {
                return false;
            }
            out = bridge::Value::MakeList(std::move(list));
            return true;
        }
        case Json::value_t::object:
            return ReadDouble(json, out, error);
        default:
            error = "a value of no known type";
            return false;
        }
    }

    Json WriteValue(const bridge::Value& value)
    {
        switch (value.GetType())
        {
        case bridge::Type::Null:
            return nullptr;
        case bridge::Type::Bool:
            return value.GetBool();
        case bridge::Type::Int:
            return value.GetInt();
        case bridge::Type::Double: {
            const double number = value.GetDouble();
            if (std::isnan(number))
            {
                // JSON has no literal for NaN or the infinities, so they travel as the strings
                // SpecialDouble reads back.
                return Json{{"d", "NaN"}};
            }
            if (std::isinf(number))
            {
                return Json{{"d", number > 0 ? "Infinity" : "-Infinity"}};
            }
            // Even integral doubles such as 2.0 stay wrapped, so they read back as Double, not
            // Int.
            return Json{{"d", number}};
        }
        case bridge::Type::String:
            return value.GetString();
        case bridge::Type::List: {
            Json array = Json::array();
            for (const bridge::Value& element : value.GetList())
            {
                array.push_back(WriteValue(element));
            }
            return array;
        }
        }
        // Reached only for a type value outside the enumerators.
        return nullptr;
    }
}

bool bridge::Value::GetBool() const noexcept
{
    const bool* value = std::get_if<bool>(&storage_);
    // A value of another type gives false instead of throwing, as std::get would.
    return value != nullptr && *value;
}

std::int32_t bridge::Value::GetInt() const noexcept
{
    const std::int32_t* value = std::get_if<std::int32_t>(&storage_);
    return value != nullptr ? *value : 0;
}

double bridge::Value::GetDouble() const noexcept
{
    const double* value = std::get_if<double>(&storage_);
    return value != nullptr ? *value : 0.0;
}

const std::string& bridge::Value::GetString() const noexcept
{
    const std::string* value = std::get_if<std::string>(&storage_);
    return value != nullptr ? *value : kEmptyString;
}

const bridge::List& bridge::Value::GetList() const noexcept
{
    const bridge::List* value = std::get_if<bridge::List>(&storage_);
    return value != nullptr ? *value : kEmptyList;
}

std::string bridge::StringAt(const List& list, std::size_t index)
{
    // Returns a copy, so the result outlives the list.
    return index < list.size() ? list[index].GetString() : std::string();
}

std::optional<bridge::List> bridge::ParseArguments(std::string_view json, std::string& error)
{
    // Stops reading as soon as the text nests too deep, so a hostile page
    // cannot make the parser build a deep tree first. Doubles add one level
    // of their own.
    const Json::parser_callback_t depthGuard = [](int depth, Json::parse_event_t, Json&) {
        // Throwing is what stops the parse; returning false from the callback would only discard
        // the element.
        if (depth > static_cast<int>(kMaxDepth) + 1)
        {
            throw TooDeep{};
        }
        return true;
    };
    Json parsed;
    try
    {
        parsed = Json::parse(json, depthGuard);
    }
    catch (const TooDeep&)
    {
        error = "lists nest deeper than " + std::to_string(kMaxDepth) + " levels";
        return std::nullopt;
    }
    catch (const Json::exception& e)
    {
        // Syntax errors and other library failures pass on the library's own message.
        error = e.what();
        return std::nullopt;
    }
    if (!parsed.is_array())
    {
        error = "the arguments are not a list";
        return std::nullopt;
    }
    List list;
    // The top-level array starts at depth 1, matching how kMaxDepth counts.
    if (!ReadList(parsed, 1, list, error))
    {
        return std::nullopt;
    }
    return list;
}

std::string bridge::WriteArguments(const List& list)
{
    // Wrapping the list as a Value reuses WriteValue's list branch for the outer array.
    return WriteValue(Value::MakeList(list)).dump();
}
