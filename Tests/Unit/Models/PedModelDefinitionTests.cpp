/*
 * Checks ReadPedModelDefinition, which maps the names in a ped definition to the game's numbers
 * through the ped_tables lookups. Only the first field that fails is reported, as a
 * JSON::DeserializationFail whose message names that field. Voice names are looked up in the table
 * chosen by voiceType, so a name valid for one type can be invalid for another. The last test
 * checks each voice table's size and that its first and last names take its first and last
 * indexes.
 */
#include "Client/Private/JSON/FieldReader.h"
#include "Client/Private/Models/PedModelDefinition.h"
#include "Client/Private/Models/PedModelTables.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
    using nlohmann::json;

    json Valid()
    {
        // Expected mappings: CIVMALE gives type 4, MAN gives anim group 118, NORMAL with TAXI
        // gives 65, BUYS_DRUGS gives 1, and COUNTRY with OFF gives stations 2 and 13. GEN is voice
        // type 0, where WMYVA and BBDYG1 are the last (208) and first (0) names of its 209-name
        // table.
        return json::parse(R"({
            "id": 290, "name": "Rosenberg", "displayName": "Ken Rosenberg", "model": "Rose", "textures": "rose",
            "type": "CIVMALE", "statName": "STAT_COWARD_MALE", "animGroup": "MAN", "canDriveCars": ["NORMAL", "TAXI"],
            "flags": ["BUYS_DRUGS"], "animFile": "null", "radioStations": ["COUNTRY", "OFF"],
            "voiceType": "GEN", "voiceMin": "WMYVA", "voiceMax": "BBDYG1"})");
    }

    // Catches only DeserializationFail. Any other exception escapes and fails the test instead of
    // counting as an expected failure.
    std::optional<std::string> Failure(const json& document)
    {
        try
        {
            ReadPedModelDefinition(document);
        }
        catch (const JSON::DeserializationFail& fail)
        {
            return fail.what();
        }
        return std::nullopt;
    }

    json With(const char* key, json value)
    {
        json document = Valid();
        document[key] = std::move(value);
        return document;
    }

    TEST(PedModelDefinition, AValidDefinitionGivesTheGameValues)
    {
        const PedModelDefinition ped = ReadPedModelDefinition(Valid());
        EXPECT_EQ(ped.id, 290);
        EXPECT_EQ(ped.name, "Rosenberg");
        EXPECT_EQ(ped.displayName, "Ken Rosenberg");
        EXPECT_EQ(ped.model, "Rose");
        EXPECT_EQ(ped.textures, "rose");
        EXPECT_EQ(ped.type, 4);
        EXPECT_EQ(ped.statName, "STAT_COWARD_MALE");
        EXPECT_EQ(ped.animGroup, 118);
        EXPECT_EQ(ped.canDriveCars, 65);
        EXPECT_EQ(ped.flags, 1);
        EXPECT_EQ(ped.animFile, "null");
        EXPECT_EQ(ped.radioStations, (std::array<std::uint8_t, 2>{2, 13}));
        EXPECT_EQ(ped.voiceType, 0);
        EXPECT_EQ(ped.voiceMin, 208) << "no order between min and max is required";
        EXPECT_EQ(ped.voiceMax, 0);
    }

    TEST(PedModelDefinition, ChoicesOfTheSpecialFields)
    {
        // "ALL" sets all twelve vehicle-class bits, giving 4095. An empty list sets none.
        EXPECT_EQ(ReadPedModelDefinition(With("canDriveCars", "ALL")).canDriveCars, 4095);
        EXPECT_EQ(ReadPedModelDefinition(With("canDriveCars", json::array())).canDriveCars, 0);
        EXPECT_EQ(ReadPedModelDefinition(With("flags", json::array())).flags, 0);
        EXPECT_EQ(ReadPedModelDefinition(With("animGroup", "SKATE")).animGroup, 138);
        EXPECT_EQ(ReadPedModelDefinition(With("type", "MISSION8")).type, 31);

        json gang = Valid();
        // Switching to GANG makes voiceMin and voiceMax index the 52-name gang table, where
        // BALLAS1 is 0 and WOOZIE is 51.
        gang["voiceType"] = "GANG";
        gang["voiceMin"] = "BALLAS1";
        gang["voiceMax"] = "WOOZIE";
        const PedModelDefinition ped = ReadPedModelDefinition(gang);
        EXPECT_EQ(ped.voiceType, 3);
        EXPECT_EQ(ped.voiceMin, 0);
        EXPECT_EQ(ped.voiceMax, 51);
    }

    TEST(PedModelDefinition, TheFirstWrongFieldNamesItself)
    {
        json withoutStat = Valid();
        withoutStat.erase("statName");
        json gangVoice = With("voiceType", "GANG");
        // BMYBE is not in the gang table, so voiceMin fails once voiceType is GANG.
        gangVoice["voiceMin"] = "BMYBE";
        // Unlike the object reader, this reader rejects a whole-valued float id such as 290.0.
        // Plain fields are named with a leading dot. canDriveCars and radioStations use their own
        // wording, with the failing index in brackets. A top-level array has no fields, so id, the
        // first required field, is reported missing.
        const std::pair<json, const char*> cases[] = {
            {With("id", 290.0), "Field .id must be an integer, but is 'number'"},
            {withoutStat, "Required field .statName does not exist"},
            {With("type", "cop"), "Field .type has invalid enum value"},
            {With("canDriveCars", "NORMAL"), "Field canDriveCars must be either a string 'ALL' or a list of vehicle classes"},
            {With("canDriveCars", 7), "Field canDriveCars must be either a string 'ALL' or a list of vehicle classes"},
            {With("canDriveCars", json::array({1})), "canDriveCars[0] must be a string, but is number"},
            {With("canDriveCars", json::array({"TAXI", "TRAM"})), "canDriveCars[1] is invalid vehicle class"},
            {With("flags", "BUYS_DRUGS"), "Field .flags must be an array, but actually is string"},
            {With("radioStations", "OFF"), "radioStations must be an array, but is string"},
            {With("radioStations", json::array({"OFF"})), "radioStations must be an array of 2 items, but size is 1"},
            {With("radioStations", json::array({"OFF", "JAZZ"})), "radioStations[1] is invalid radio station"},
            {With("radioStations", json::array({nullptr, "OFF"})), "radioStations[0] must be a string, but is null"},
            {With("voiceType", "SPC"), "Specified voice type is not supported"},
            {gangVoice, "Field .voiceMin has invalid enum value"},
            {json::array(), "Required field .id does not exist"},
        };
        for (const auto& [document, message] : cases)
        {
            EXPECT_EQ(Failure(document), message) << document.dump();
        }
    }

    TEST(PedModelDefinition, EveryVoiceTableHasItsNamesInOrder)
    {
        struct Case
        {
            std::uint16_t type;
            std::size_t size;
            const char* first;
            const char* last;
        };
        const Case cases[] = {
            {0, 209, "BBDYG1", "WMYVA"}, {1, 46, "ARMY1", "SWAT6"}, {2, 20, "AG", "WR2"},
            {3, 52, "BALLAS1", "WOOZIE"}, {4, 18, "BARBARA", "WMYPIZZ"},
        };
        for (const Case& c : cases)
        {
            const auto* table = ped_tables::VoiceTable(c.type);
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(table->size(), c.size) << c.type;
            EXPECT_EQ(table->at(c.first), 0) << c.type;
            EXPECT_EQ(table->at(c.last), static_cast<std::int32_t>(c.size) - 1) << c.type;
        }
        // NOVOICE is an ordinary entry of table 0, at index 78.
        EXPECT_EQ(ped_tables::VoiceTable(0)->at("NOVOICE"), 78);
        // Only voice types 0 to 4 have tables, so type 5 gives null.
        EXPECT_EQ(ped_tables::VoiceTable(5), nullptr);
    }
}
