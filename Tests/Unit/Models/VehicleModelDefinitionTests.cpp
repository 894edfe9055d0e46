/*
 * Checks ReadVehicleModelDefinition, which turns one vehicle JSON document into a
 * VehicleModelDefinition, and VehicleModelLine, which renders that definition's model line. Each
 * test starts from the valid Car document and changes or removes one value by JSON pointer with
 * With and Without. It then checks either the parsed fields or, through Failure, the exact message
 * of the exception the read throws. Enum strings become small numbers, flag-name lists become bit
 * words, colours become four-byte sets and the audio settings become a packed sound block.
 */
#include "Client/Private/Models/VehicleModelDefinition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace
{
    using nlohmann::json;

    // A complete, valid car; componentsRules is null and features is empty, so the first test sees
    // the defaults for both.
    json Car()
    {
        return json::parse(R"({
            "id": 15000, "name": "Buffalo2", "displayName": "Buffalo II", "type": "car", "model": "buffalo2",
            "textures": "buffalo2", "animationsFile": "null", "class": "richfamily", "gameFlags": 7,
            "componentsRules": null, "wheelUpgradeCls": -1, "features": [], "colors": {"pairs": [[1, 1], [3, 8]]},
            "modifications": ["spl_b_mar_m"], "wheelModelIndex": 1079, "wheelSizeFront": 0.7, "wheelSizeRear": 0.7,
            "frequency": 10,
            "audio": {"type": "CAR", "playerBank": 42, "dummyBank": -1, "bassSetting": "BOOST", "bassFactor": 0.5,
                      "enginePitch": 1.0, "hornType": "PORSCHE", "hornPitch": 1.2, "doorType": "NEW",
                      "engineUpgrade": 3, "radioStation": "COUNTRY", "radioType": "CIVILIAN",
                      "vehicleAudioTypeForName": "LOWRIDER", "engineBaseVolume": 0.9},
            "handling": {"mass": 1500, "turnMass": 4000, "dragMultiplier": 2.0,
                         "centerOfMass": {"x": 0, "y": 0.1, "z": -0.2}, "percentSubmerged": 85,
                         "traction": {"multiplier": 0.7, "loss": 0.8, "bias": 0.5},
                         "transmission": {"numberOfGears": 5, "maxVelocity": 200, "engineAcceleration": 10,
                                          "engineInertia": 5, "driveType": "full", "engineType": "electric"},
                         "brake": {"deceleration": 11, "bias": 0.5, "ABS": false}, "steeringLock": 30,
                         "suspension": {"forceLevel": 1, "dampingLevel": 0.1, "highSpdComDamp": 0, "upperLimit": 0.3,
                                        "lowerLimit": -0.2, "biasBetweenFrontAndRear": 0.5,
                                        "antiDiveMultiplier": 0.3},
                         "seatOffsetDistance": 0.25, "collisionDamageMultiplier": 0.6, "cost": 35000,
                         "modelFlags": ["IS_BIG", "IS_HATCHBACK"], "handlingFlags": ["SWINGING_CHASSIS"],
                         "frontLightsSize": "small", "rearLightsSize": "tall", "animationsGroup": 1}})");
    }

    // Takes the document by value, so each call edits its own copy and Car() is untouched for the
    // next case; a pointer to a missing key creates that key.
    json With(json document, const json::json_pointer& where, json value)
    {
        document[where] = std::move(value);
        return document;
    }

    // Erases the pointer's last token from its parent, so "/colors" removes the colors key from
    // the root object.
    json Without(json document, const json::json_pointer& where)
    {
        document[where.parent_pointer()].erase(where.back());
        return document;
    }

    // Returns the what() text of any std::exception the read throws, whether nlohmann's or the
    // reader's own, and nullopt when the document reads without error.
    std::optional<std::string> Failure(const json& document)
    {
        try
        {
            ReadVehicleModelDefinition(document);
        }
        catch (const std::exception& e)
        {
            return e.what();
        }
        return std::nullopt;
    }

    template <typename T>
    T At(const VehicleSoundBlock& block, std::size_t offset)
    {
        T value;
        std::memcpy(&value, block.data() + offset, sizeof value);
        return value;
    }

    TEST(VehicleModelDefinition, ACarGivesItsModelLineSoundBlockAndHandling)
    {
        const VehicleModelDefinition car = ReadVehicleModelDefinition(Car());
        // The game name is the name upper-cased.
        EXPECT_EQ(car.gameName, "BUFFALO2");
        // The fields in order are id, model, textures, type, the game name twice, animationsFile,
        // class, frequency, gameFlags, componentsRules (0 for null), wheelModelIndex, both wheel
        // sizes with six decimals, and wheelUpgradeCls.
        EXPECT_EQ(VehicleModelLine(car),
                  "15000 buffalo2 buffalo2 car BUFFALO2 BUFFALO2 null richfamily 10 7 0 1079 0.700000 0.700000 -1");
        // Each colour pair is padded with two zero colours to make a set of four.
        EXPECT_EQ(car.colourSets, (std::vector<std::array<std::uint8_t, 4>>{{1, 1, 0, 0}, {3, 8, 0, 0}}));
        // "hydralics" and "stereo" are always appended after the listed modifications.
        EXPECT_EQ(car.modifications, (std::vector<std::string>{"spl_b_mar_m", "hydralics", "stereo"}));
        EXPECT_FALSE(car.hasSiren);

        // The banks are int16 at offsets 2 and 4 and the floats sit at 8, 12, 20 and 32. Named
        // settings are single bytes, for example doorType "NEW" as 2 at byte 24. Any byte not set
        // here, bytes 0 and 1 among them, must be zero.
        const VehicleSoundBlock expected = [] {
            VehicleSoundBlock block{};
            const std::int16_t player = 42, dummy = -1;
            const float bass = 0.5f, pitch = 1.0f, horn = 1.2f, volume = 0.9f;
            std::memcpy(&block[2], &player, 2);
            std::memcpy(&block[4], &dummy, 2);
            block[6] = 1;
            std::memcpy(&block[8], &bass, 4);
            std::memcpy(&block[12], &pitch, 4);
            block[16] = 8;
            std::memcpy(&block[20], &horn, 4);
            block[24] = 2;
            block[25] = 3;
            block[26] = 2;
            block[27] = 0;
            block[28] = 10;
            std::memcpy(&block[32], &volume, 4);
            return block;
        }();
        EXPECT_EQ(car.sound, expected);

        // The drive type "full" and the engine type "electric" both read as 2, and the light sizes
        // "small" and "tall" read as 1 and 3.
        EXPECT_EQ(car.handling.driveType, 2);
        EXPECT_EQ(car.handling.engineType, 2);
        EXPECT_EQ(car.handling.handlingFlags, 0x10000000u);
        EXPECT_EQ(car.handling.modelFlags, 0x80000008u);
        EXPECT_EQ(car.handling.frontLightsSize, 1);
        EXPECT_EQ(car.handling.rearLightsSize, 3);
        EXPECT_FLOAT_EQ(car.handling.engineAcceleration, 10.0f);
        EXPECT_EQ(car.handling.centerOfMass, (std::array<float, 3>{0.0f, 0.1f, -0.2f}));
    }

    TEST(VehicleModelDefinition, KeysDependOnTheTypeAndClass)
    {
        json boat = Car();
        boat["type"] = "boat";
        // A boat may leave out all three wheel keys, and the read still succeeds.
        for (const char* key : {"wheelModelIndex", "wheelSizeFront", "wheelSizeRear"})
        {
            boat.erase(key);
        }
        EXPECT_EQ(Failure(boat), std::nullopt);

        // For a car, a missing wheelModelIndex reads as null and fails nlohmann's number
        // conversion, and the values 65536.0 and -1.5 are both refused as overflows.
        EXPECT_EQ(Failure(Without(Car(), "/wheelModelIndex"_json_pointer)),
                  "[json.exception.type_error.302] type must be number, but is null");
        EXPECT_EQ(Failure(With(Car(), "/wheelModelIndex"_json_pointer, 65536.0)),
                  "[json.exception.out_of_range.406] number overflow converting '65536.0'");
        EXPECT_EQ(Failure(With(Car(), "/wheelModelIndex"_json_pointer, -1.5)),
                  "[json.exception.out_of_range.406] number overflow converting '-1.5'");

        // For a bike, bikeSteerAngle takes the line slot where a car has wheelModelIndex, and the
        // car's wheel keys left in the document cause no error.
        json bike = With(Car(), "/type"_json_pointer, "bike");
        bike["bikeSteerAngle"] = 30;
        EXPECT_EQ(VehicleModelLine(ReadVehicleModelDefinition(bike)),
                  "15000 buffalo2 buffalo2 bike BUFFALO2 BUFFALO2 null richfamily 10 7 0 30 0.700000 0.700000 -1");

        // With class "ignore", a missing frequency reads as 0 instead of failing, and that 0
        // appears in the model line.
        json ignored = Without(With(Car(), "/class"_json_pointer, "ignore"), "/frequency"_json_pointer);
        EXPECT_EQ(ReadVehicleModelDefinition(ignored).frequency, 0);
        EXPECT_EQ(VehicleModelLine(ReadVehicleModelDefinition(ignored)),
                  "15000 buffalo2 buffalo2 car BUFFALO2 BUFFALO2 null ignore 0 7 0 1079 0.700000 0.700000 -1");
    }

    TEST(VehicleModelDefinition, ColoursRulesFeaturesAndModifications)
    {
        const auto read = [](const char* pointer, json value) {
            return ReadVehicleModelDefinition(With(Car(), json::json_pointer(pointer), std::move(value)));
        };
        // Quartets are taken as given, with no padding.
        EXPECT_EQ(read("/colors", {{"quartets", {{1, 2, 3, 4}}}}).colourSets,
                  (std::vector<std::array<std::uint8_t, 4>>{{1, 2, 3, 4}}));
        // The whole rule list is packed into one number, so the two-rule case checks that both
        // rules end up in the same word.
        EXPECT_EQ(read("/componentsRules", json::parse(R"([{"rule": "ALLOW_ALWAYS", "components": [0, 1, 2]}])"))
                      .componentsRules,
                  0x1210u);
        EXPECT_EQ(read("/componentsRules", json::parse(R"([{"rule": "SOMETIMES", "components": [5]},
                                                           {"rule": "FULL_RANDOM", "components": [1, 2]}])"))
                      .componentsRules,
                  0x40210005u);
        // Any "siren" entry in features sets hasSiren, whatever else is listed.
        EXPECT_TRUE(read("/features", {"siren", "neon"}).hasSiren);
        // Even an empty modifications list gets the two names that are always added.
        EXPECT_EQ(read("/modifications", json::array()).modifications,
                  (std::vector<std::string>{"hydralics", "stereo"}));
        // The door type "UNSET" and the radio type "DISABLED" are each stored as 255 in their
        // sound byte.
        EXPECT_EQ(read("/audio/doorType", "UNSET").sound[24], 255);
        EXPECT_EQ(read("/audio/radioType", "DISABLED").sound[27], 255);
    }

    TEST(VehicleModelDefinition, TheFirstWrongValueEndsTheRead)
    {
        // Nine pairs, one more than the limit of eight.
        const json ninePairs = {{"pairs", json::array({{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}})}};
        // Each document has one wrong value and must fail with exactly this message. "Car" and
        // "rich" show that type and class are matched case-sensitively. Other limits tested are
        // one to eight pairs, two rules and three components per rule. An empty component list
        // fails as a null read, and handlingFlags given as a string is refused as invalid rather
        // than as a type error.
        const std::pair<json, const char*> cases[] = {
            {With(Car(), "/type"_json_pointer, "Car"), "invalid 'type'"},
            {With(Car(), "/class"_json_pointer, "rich"), "invalid 'class'"},
            {With(Car(), "/colors"_json_pointer, ninePairs), "pairs has invalid length (from 1 to 8)"},
            {With(Car(), "/colors"_json_pointer, {{"pairs", json::array()}}), "pairs has invalid length (from 1 to 8)"},
            {With(Car(), "/colors"_json_pointer, {{"pairs", {{1, 2, 3}}}}), "pair is not a pair (not 2 elements)"},
            {With(Car(), "/colors"_json_pointer, {{"quartets", {{1, 2}}}}), "quartet is not a quartet (not 4 elements)"},
            {With(Car(), "/colors"_json_pointer, {{"pairs", json::array()}, {"quartets", json::array()}}),
             "Invalid colors: both pairs and quartets are present"},
            {Without(Car(), "/colors"_json_pointer), "Invalid colors: not colors pairs or quartets are present"},
            {With(Car(), "/colors"_json_pointer, json::array()), "Invalid colors: not colors pairs or quartets are present"},
            {With(Car(), "/componentsRules"_json_pointer, json::parse(R"([{"rule": "MAYBE_HIDE", "components": [1]},
                {"rule": "MAYBE_HIDE", "components": [1]}, {"rule": "MAYBE_HIDE", "components": [1]}])")),
             "Only 2 components rules is possible"},
            {With(Car(), "/componentsRules"_json_pointer,
                  json::parse(R"([{"rule": "MAYBE_HIDE", "components": [1, 2, 3, 4]}])")),
             "Only 3 components in the components rule is possible"},
            {With(Car(), "/componentsRules"_json_pointer, json::parse(R"([{"rule": "MAYBE_HIDE", "components": []}])")),
             "[json.exception.type_error.302] type must be number, but is null"},
            {With(Car(), "/features"_json_pointer, "siren"), "[json.exception.type_error.302] type must be array, but is string"},
            {With(Car(), "/audio/hornType"_json_pointer, "HONK"), "invalid 'audio.hornType'"},
            {With(Car(), "/audio/vehicleAudioTypeForName"_json_pointer, "SUV"), "invalid 'audio.vehicleAudioTypeForName'"},
            {With(Car(), "/handling/transmission/driveType"_json_pointer, "all"), "invalid 'handling.transmission.driveType'"},
            {With(Car(), "/handling/transmission/engineType"_json_pointer, "steam"),
             "invalid 'handling.transmission.engineType'"},
            {With(Car(), "/handling/brake/ABS"_json_pointer, 1), "[json.exception.type_error.302] type must be boolean, but is number"},
            {With(Car(), "/handling/modelFlags"_json_pointer, {"IS_CAR"}), "invalid 'handling.modelFlags'"},
            {With(Car(), "/handling/handlingFlags"_json_pointer, "NOS"), "invalid 'handling.handlingFlags'"},
            {With(Car(), "/handling/rearLightsSize"_json_pointer, "huge"), "invalid light size"},
        };
        // The message also labels a failing case in the test output.
        for (const auto& [document, message] : cases)
        {
            EXPECT_EQ(Failure(document), message) << message;
        }
    }
}
