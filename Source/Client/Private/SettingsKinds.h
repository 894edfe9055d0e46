#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

// The kinds of value settings.json holds: the type a value has in memory, the
// JSON type the file must give it (named as the load's warnings name it), how
// an accepted value is taken and how a value is written back.
namespace settings_kinds
{
    // One JSON value: a boolean; an integer (JSON signed or unsigned
    // integers, not numbers with a fraction); or a float, a number with a
    // fraction (1 is refused, 1.0 taken), written widened to double precision
    // so that 0.12f is written as 0.11999999731779099.
    template <typename T>
    struct Scalar
    {
        using Type = T;
        static constexpr std::string_view kDescription = std::is_same_v<T, bool>  ? "a boolean"
                                                         : std::is_integral_v<T> ? "an integer"
                                                                                 : "a float";
        static bool Accepts(const nlohmann::json& value);
        static void Take(std::string_view key, const nlohmann::json& value, Type& field);
        static nlohmann::json Write(Type value);
    };

    // Defined for these three in SettingsKinds.cpp.
    extern template struct Scalar<bool>;
    extern template struct Scalar<std::int32_t>;
    extern template struct Scalar<float>;

    using Boolean = Scalar<bool>;
    using Integer = Scalar<std::int32_t>;
    using Float = Scalar<float>;

    // An object of player nickname to a number with a fraction in [0.0, 2.0];
    // a member that breaks the rule is logged and left out.
    struct VolumesByName
    {
        using Type = std::unordered_map<std::string, float>;
        static constexpr std::string_view kDescription = "an object";
        static bool Accepts(const nlohmann::json& value);
        static void Take(std::string_view key, const nlohmann::json& value, Type& field);
        static nlohmann::json Write(const Type& value);
    };

    // An array of player nicknames, written in sorted order; an element that
    // is not a string is logged and left out.
    struct NameSet
    {
        using Type = std::set<std::string>;
        static constexpr std::string_view kDescription = "an array";
        static bool Accepts(const nlohmann::json& value);
        static void Take(std::string_view key, const nlohmann::json& value, Type& field);
        static nlohmann::json Write(const Type& value);
    };
}
