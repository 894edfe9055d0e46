/*
 * Checks ReadObjectModelDefinition, which turns a JSON object into an id, model, textures, draw
 * distance and flag mask, and ObjectModelLine, which prints those as one space-separated line.
 * Conversions and failures come from the nlohmann json library, so the expected messages are that
 * library's own texts. Flags may be absent, null, a single name, a hex string, an array, or an
 * object whose values are used.
 */
#include "Client/Private/Models/ObjectModelDefinition.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
    using nlohmann::json;

    json Valid()
    {
        // "IS_ROAD" and the hex string "0x100" combine into the mask 0x101, which the line prints
        // in decimal as 257.
        return json::parse(R"({"id": 700, "model": "m", "textures": "t", "drawDistance": 300,
                               "flags": ["IS_ROAD", "0x100"]})");
    }

    // Copies the valid document and replaces one key, so each case differs from a passing input in
    // a single field.
    json With(const char* key, json value)
    {
        json document = Valid();
        document[key] = std::move(value);
        return document;
    }

    // What a read fails with, as the log shows it.
    std::optional<std::string> Failure(const json& document)
    {
        try
        {
            ReadObjectModelDefinition(document);
        }
        catch (const std::exception& e)
        {
            return e.what();
        }
        return std::nullopt;
    }

    TEST(ObjectModelDefinition, AValidDefinitionGivesItsGameLine)
    {
        const ObjectModelDefinition object = ReadObjectModelDefinition(Valid());
        EXPECT_EQ(object.flags, 0x101u);
        // The draw distance is printed with six decimals, so 300 becomes 300.000000.
        EXPECT_EQ(ObjectModelLine(object), "700 m t 300.000000 257");
    }

    TEST(ObjectModelDefinition, NumbersAndFlagsAreReadAsTheLibraryConvertsThem)
    {
        json withoutFlags = Valid();
        withoutFlags.erase("flags");
        EXPECT_EQ(ReadObjectModelDefinition(withoutFlags).flags, 0u);
        EXPECT_EQ(ReadObjectModelDefinition(With("flags", nullptr)).flags, 0u);
        EXPECT_EQ(ReadObjectModelDefinition(With("flags", json::array())).flags, 0u);
        EXPECT_EQ(ReadObjectModelDefinition(With("flags", "DRAW_LAST")).flags, 0x4u);
        EXPECT_EQ(ReadObjectModelDefinition(With("flags", {{"a", "IS_TREE"}, {"b", "IS_PALM"}})).flags, 0x6000u)
            << "an object gives its values";
        // Fractional ids are truncated toward zero: 700.9 gives 700, and -2147483648.9 gives the
        // smallest 32-bit int. A boolean true converts to 1.
        EXPECT_EQ(ReadObjectModelDefinition(With("id", 700.9)).id, 700);
        EXPECT_EQ(ReadObjectModelDefinition(With("id", -2147483648.9)).id, -2147483647 - 1);
        EXPECT_EQ(ReadObjectModelDefinition(With("id", true)).id, 1);
        EXPECT_EQ(ObjectModelLine(ReadObjectModelDefinition(With("flags", "IS_BREAKABLE_STATUE"))),
                  "700 m t 300.000000 4194304");
    }

    TEST(ObjectModelDefinition, WrongValuesFailWithTheLibrarysMessages)
    {
        json withoutModel = Valid();
        withoutModel.erase("model");
        // Flag names are case-sensitive, so "is_road" fails, and array elements must be strings. A
        // top-level array or string fails at the first keyed lookup. A null document fails as soon
        // as a number is read from it.
        const std::pair<json, std::string> cases[] = {
            {With("flags", json::array({"is_road"})), "Invalid object model flag"},
            {With("flags", json::array({1})), "[json.exception.type_error.302] type must be string, but is number"},
            {With("drawDistance", "300"), "[json.exception.type_error.302] type must be number, but is string"},
            {With("id", json::array()), "[json.exception.type_error.302] type must be number, but is array"},
            // Whole parts an id cannot hold have no defined conversion.
            {With("id", 1e300), "[json.exception.out_of_range.406] number overflow converting '1e+300'"},
            {With("id", 2147483648.5), "[json.exception.out_of_range.406] number overflow converting '2147483648.5'"},
            {With("id", -2147483649.0), "[json.exception.out_of_range.406] number overflow converting '-2147483649.0'"},
            {withoutModel, "[json.exception.type_error.302] type must be string, but is null"},
            {json::array({1}), "[json.exception.type_error.305] cannot use operator[] with a string argument with array"},
            {json("text"), "[json.exception.type_error.305] cannot use operator[] with a string argument with string"},
            {json(nullptr), "[json.exception.type_error.302] type must be number, but is null"},
        };
        for (const auto& [document, message] : cases)
        {
            EXPECT_EQ(Failure(document), message) << document.dump();
        }
    }

    TEST(ObjectModelDefinition, TheLineIsCutAtTheBufferSize)
    {
        // A 2000-character model makes the line longer than the buffer, so only the line's first
        // 1023 characters are kept.
        const std::string line = ObjectModelLine({1, std::string(2000, 'm'), "t", 1.0f, 0});
        EXPECT_EQ(line.size(), 1023u);
        EXPECT_EQ(line.substr(0, 4), "1 mm");
    }
}
