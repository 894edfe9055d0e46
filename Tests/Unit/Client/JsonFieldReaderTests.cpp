/*
 * Checks JSON::FieldReader, which reads named fields of a JSON object as integers, strings, enum
 * values or OR-ed flags. When a field is missing or has the wrong shape, it throws
 * JSON::DeserializationFail naming the field's path. The tests pin both the values read and the
 * exact wording of each failure.
 */
#include "Client/Private/JSON/FieldReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
    using nlohmann::json;

    // Powers of two, so Flags can OR them: ["RED", "BLUE"] gives 1 | 4 = 5.
    const std::unordered_map<std::string, std::int32_t> kColours = {{"RED", 1}, {"GREEN", 2}, {"BLUE", 4}};

    // The message a read fails with, or nothing.
    template <typename Read>
    std::optional<std::string> Failure(Read read)
    {
        try
        {
            read();
        }
        catch (const JSON::DeserializationFail& fail)
        {
            return fail.what();
        }
        return std::nullopt;
    }

    TEST(JsonFieldReader, ValuesOfTheRightTypeAreRead)
    {
        const json document = json::parse(
            R"({"id": 290, "big": 18446744073709551615, "negative": -7, "name": "Mr. Whoopee", "colour": "GREEN",
                "colours": ["RED", "BLUE"], "none": []})");
        const JSON::FieldReader reader(document);
        EXPECT_EQ(reader.Integer("id"), 290);
        EXPECT_EQ(reader.Integer("negative"), -7);
        // 18446744073709551615 has all 64 bits set, which read as a signed value is -1.
        EXPECT_EQ(reader.Integer("big"), -1) << "an unsigned value keeps its bits";
        EXPECT_EQ(reader.Text("name"), "Mr. Whoopee");
        EXPECT_EQ(reader.Enum("colour", kColours), 2);
        EXPECT_EQ(reader.Flags("colours", kColours), 5);
        // An empty array is valid and sets no flag.
        EXPECT_EQ(reader.Flags("none", kColours), 0);
    }

    TEST(JsonFieldReader, EachWrongValueFailsWithTheFieldNamed)
    {
        const json document = json::parse(
            R"({"fraction": 290.0, "flag": true, "number": 3, "lower": "red", "single": "RED", "mixed": ["RED", 1],
                "unknown": ["RED", "PINK"], "nothing": null})");
        const JSON::FieldReader reader(document);
        struct Case
        {
            std::optional<std::string> got;
            const char* expected;
        };
        // nlohmann::json stores 290.0 as a floating number, so it is not an integer even though it
        // is whole. Enum names must match case exactly, and Flags counts items from zero. Each
        // reader words its type failure differently, and these strings fix that wording.
        const Case cases[] = {
            {Failure([&] { reader.Integer("fraction"); }), "Field .fraction must be an integer, but is 'number'"},
            {Failure([&] { reader.Integer("flag"); }), "Field .flag must be an integer, but is 'boolean'"},
            {Failure([&] { reader.Integer("nothing"); }), "Field .nothing must be an integer, but is 'null'"},
            {Failure([&] { reader.Text("number"); }), "Field .number must be a string, but is number"},
            {Failure([&] { reader.Enum("number", kColours); }), "Field .number must be a string, but is number"},
            {Failure([&] { reader.Enum("lower", kColours); }), "Field .lower has invalid enum value"},
            {Failure([&] { reader.Flags("single", kColours); }), "Field .single must be an array, but actually is string"},
            {Failure([&] { reader.Flags("mixed", kColours); }),
             "Field .mixed is invalid flags. Item 1 is not a string but number"},
            {Failure([&] { reader.Flags("unknown", kColours); }), "Field .unknown is invalid flags. Item 1 is not a valid flag"},
            {Failure([&] { reader.Text("absent"); }), "Required field .absent does not exist"},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.got, c.expected);
        }
    }

    TEST(JsonFieldReader, ADocumentThatIsNoObjectHasNoFieldsAndNestedReadersNameTheirPath)
    {
        // Whatever the document's type, a reader over anything but an object reports the field as
        // absent rather than as a type error.
        for (const char* text : {"[1, 2]", "\"id\"", "null", "7"})
        {
            const json document = json::parse(text);
            EXPECT_EQ(Failure([&] { JSON::FieldReader(document).Integer("id"); }), "Required field .id does not exist")
                << text;
        }
        const json audio = json::parse(R"({"type": 5})");
        // Path parts are names and indices, and an index prints in brackets after the name before
        // it. The path then takes the place of the bare leading dot in each failure message.
        const JSON::FieldReader nested(audio, {std::string("vehicle"), std::string("audio"), std::size_t{2}});
        EXPECT_EQ(nested.PathText(), "vehicle.audio[2]");
        EXPECT_EQ(Failure([&] { nested.Text("type"); }), "Field vehicle.audio[2].type must be a string, but is number");
    }
}
