#pragma once

#include "Host/Public/GameStructures.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Checks shared by the step rows. Each throws StepValueError with the text a
// scenario author sees; `step` is the step's name.
namespace host::sim::step_values
{
    // true or false.
    bool Flag(const nlohmann::json& value, std::string_view step);
    // true, for a step that has nothing to choose.
    bool OnlyTrue(const nlohmann::json& value, std::string_view step);
    // A text.
    std::string Text(const nlohmann::json& value, std::string_view step);
    // A whole number from `low` to `high`; `takes` completes "<step> takes ...".
    std::int64_t Whole(const nlohmann::json& value, std::int64_t low, std::int64_t high, std::string_view step,
                       std::string_view takes);

    // One or more bytes written as hex digits, two a byte ("dd0102").
    std::vector<std::uint8_t> HexBytes(const nlohmann::json& value, std::string_view step);

    // An object that has every one of `fields`.
    const nlohmann::json& Fields(const nlohmann::json& value, std::initializer_list<const char*> fields,
                                 std::string_view step);
    // A field of such an object that holds a 32-bit unsigned number.
    std::uint32_t Number32(const nlohmann::json& object, const char* field, std::string_view step);
    std::optional<std::uint32_t> OptionalNumber32(const nlohmann::json& object, const char* field,
                                                  std::string_view step);
    std::vector<std::uint32_t> Numbers32(const nlohmann::json& object, const char* field, std::string_view step);
    std::vector<std::string> Texts(const nlohmann::json& object, const char* field, std::string_view step);
    // A field of bytes as hex digits (none at all allowed); no bytes when the
    // object lacks it.
    std::vector<std::uint8_t> OptionalHexField(const nlohmann::json& object, const char* field, std::string_view step);
    // A field that holds true or false; nothing when the object lacks it.
    std::optional<bool> OptionalFlag(const nlohmann::json& object, const char* field, std::string_view step);
    // A field that holds a number a float can hold; nothing when the object
    // lacks it.
    std::optional<float> OptionalReal(const nlohmann::json& object, const char* field, std::string_view step);
    // A list of `count` numbers a float can hold; nothing for any other value.
    std::optional<std::vector<float>> Reals(const nlohmann::json& value, std::size_t count);
    // A field [x, y, z] of three numbers, or nothing when the object lacks it.
    std::optional<game::Vector3> OptionalPoint(const nlohmann::json& object, const char* field, std::string_view step);
    // An object whose fields are all among `known`.
    void OnlyFields(const nlohmann::json& object, std::initializer_list<const char*> known, std::string_view step);
    // A field that is one of `choices`, or `fallback` when the object lacks it.
    std::string Choice(const nlohmann::json& object, const char* field, std::initializer_list<const char*> choices,
                       const char* fallback, std::string_view step);
}
