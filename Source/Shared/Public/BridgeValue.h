#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The values a page sends with `cef.emit`: one list per call, each element a
// boolean, a string (UTF-8 here), a 32-bit integer, a double, a list of such
// values, or null.
namespace bridge
{
    class Value;
    using List = std::vector<Value>;

    enum class Type
    {
        Null,
        Bool,
        Int,
        Double,
        String,
        List,
    };

    class Value
    {
    public:
        Value() = default;
        static Value Bool(bool value)
        {
            return Value(Storage(std::in_place_index<1>, value));
        }
        static Value Int(std::int32_t value)
        {
            return Value(Storage(std::in_place_index<2>, value));
        }
        static Value Double(double value)
        {
            return Value(Storage(std::in_place_index<3>, value));
        }
        static Value String(std::string value)
        {
            return Value(Storage(std::in_place_index<4>, std::move(value)));
        }
        static Value MakeList(bridge::List value)
        {
            return Value(Storage(std::in_place_index<5>, std::move(value)));
        }

        Type GetType() const noexcept
        {
            return static_cast<Type>(storage_.index());
        }
        // Each getter answers only for its own type: false, 0, 0.0, an empty
        // text or an empty list for any other.
        bool GetBool() const noexcept;
        std::int32_t GetInt() const noexcept;
        double GetDouble() const noexcept;
        const std::string& GetString() const noexcept;
        const bridge::List& GetList() const noexcept;

        friend bool operator==(const Value&, const Value&) = default;

    private:
        using Storage = std::variant<std::monostate, bool, std::int32_t, double, std::string, bridge::List>;
        explicit Value(Storage storage) : storage_(std::move(storage)) {}
        Storage storage_;
    };

    // Element `index` as text when it is a string; empty otherwise (also when
    // the list is shorter).
    std::string StringAt(const List& list, std::size_t index);

    // How deep lists may nest inside one event, the event's own list being
    // level 1.
    constexpr std::size_t kMaxDepth = 64;

    // The arguments of one `cef.emit` call as the bridge script of the page
    // writes them: a JSON array whose elements are JSON strings, booleans and
    // null as they are, integers as JSON integers (within 32 bits), doubles as
    // {"d": number} ({"d": "NaN"}, {"d": "Infinity"} and {"d": "-Infinity"}
    // for the numbers JSON lacks), and lists as JSON arrays. Nothing when the
    // text is not such an array or nests deeper than kMaxDepth; `error` then
    // says why.
    std::optional<List> ParseArguments(std::string_view json, std::string& error);

    // The same notation for `list`; ParseArguments reads it back unchanged.
    std::string WriteArguments(const List& list);
}
