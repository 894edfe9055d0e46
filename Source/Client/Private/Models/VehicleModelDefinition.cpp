/*
 * Turns a parsed vehicle definition document into a VehicleModelDefinition, and that definition
 * into the game's vehicle model line. ReadVehicleModelDefinition reads the keys in a fixed order.
 * Its helpers map names through the vehicle tables, pack the components rules into one word,
 * collect colour sets, lay out the 36-byte sound block and gather the handling values. Any failure
 * throws with a message. VehicleModelLine formats the fields the game's vehicle section takes,
 * separated by spaces. Sound and handling are stored here as parsed and are written into game
 * memory by their users.
 */
#include "Client/Private/Models/VehicleModelDefinition.h"

#include "Client/Private/JSON/WholeNumber.h"

#include "Client/Private/Models/PedModelTables.h"
#include "Client/Private/Models/VehicleModelTables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace
{
    // Values from kVehicleTypes that decide which wheel and steering keys a definition must give.
    constexpr std::int32_t kCar = 0, kMonsterTruck = 1, kQuad = 2, kHeli = 3, kPlane = 4, kTrailer = 5,
                           kFloatingPlane = 6, kBike = 7, kBmx = 8;
    // The value of 'ignore' in kVehicleModelClasses. A vehicle of that class has no frequency key
    // read, and its frequency stays 0.
    constexpr std::int32_t kIgnoredClass = 12;
    // Upper bound on the number of pairs or quartets in the 'colors' object.
    constexpr std::size_t kMostColourSets = 8;

    // Looks the string up in the table. A non-string value fails the JSON conversion, and an
    // unknown name throws the given message. Keys must therefore match exactly, case included.
    template <typename T>
    T Named(nlohmann::json& value, const std::unordered_map<std::string, T>& table, const char* error)
    {
        const auto found = table.find(value.get<std::string>());
        if (found == table.end())
        {
            throw std::runtime_error(error);
        }
        return found->second;
    }

    // An array gives its elements, an object its values, null nothing, and
    // any other value itself; each must be a name in the table.
    std::uint32_t Flags(nlohmann::json& value, const std::unordered_map<std::string, std::uint32_t>& table,
                        const char* error)
    {
        // Each found mask is ORed in, so a repeated name sets its bit only once; IS_VAN with
        // IS_LOW gives 0x5.
        std::uint32_t flags = 0;
        for (const nlohmann::json& item : value)
        {
            const auto found = table.find(item.get<std::string>());
            if (found == table.end())
            {
                throw std::runtime_error(error);
            }
            flags |= found->second;
        }
        return flags;
    }

    std::string UpperCase(std::string text)
    {
        for (char& c : text)
        {
            if (c >= 'a' && c <= 'z')
            {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return text;
    }

    // Two rules of 16 bits: the kind in bits 12-15, up to three components of
    // 4 bits below it.
    std::uint32_t ComponentsRules(nlohmann::json& rules)
    {
        // A missing 'componentsRules' key reads as null, which gives no rules: 0.
        if (rules.is_null())
        {
            return 0;
        }
        if (rules.size() > 2)
        {
            throw std::runtime_error("Only 2 components rules is possible");
        }
        std::uint32_t packed = 0;
        for (std::size_t i = 0; i < rules.size(); ++i)
        {
            nlohmann::json& rule = rules[i];
            const std::string kind = rule["rule"].get<std::string>();
            const auto found = vehicle_tables::kComponentsRuleKinds.find(kind);
            // A kind that is not in the table adds no kind bits rather than failing, so the rule
            // keeps only its component nibbles.
            std::uint32_t bits = found == vehicle_tables::kComponentsRuleKinds.end() ? 0 : found->second << 12;
            nlohmann::json& components = rule["components"];
            if (components.size() > 3)
            {
                throw std::runtime_error("Only 3 components in the components rule is possible");
            }
            const std::size_t count = std::max<std::size_t>(1, components.size());
            for (std::size_t c = 0; c < count; ++c)
            {
                // Only the low 4 bits of each component count. For example, kind MAYBE_HIDE (3)
                // with components [1, 5] gives 0x3000 | 0x1 | 0x50 = 0x3051.
                bits |= (JSON::WholeNumber<std::uint32_t>(components[c]) & 0xF) << (4 * c);
            }
            // The second rule lands in bits 16-31, so the rules 0x3051 and 0x1002 pack to
            // 0x10023051.
            packed |= bits << (16 * i);
        }
        return packed;
    }

    // N is 2 or 4. Every set is stored as four bytes with the unused places zero, so the pair [3,
    // 7] becomes {3, 7, 0, 0}.
    template <std::size_t N>
    std::vector<std::array<std::uint8_t, 4>> ColourSets(nlohmann::json& sets, const char* lengthError,
                                                        const char* setError)
    {
        if (sets.size() < 1 || sets.size() > kMostColourSets)
        {
            throw std::runtime_error(lengthError);
        }
        std::vector<std::array<std::uint8_t, 4>> result;
        for (std::size_t i = 0; i < sets.size(); ++i)
        {
            nlohmann::json& set = sets[i];
            if (set.size() != N)
            {
                throw std::runtime_error(setError);
            }
            std::array<std::uint8_t, 4> colours{};
            for (std::size_t c = 0; c < N; ++c)
            {
                colours[c] = JSON::WholeNumber<std::uint8_t>(set[c]);
            }
            result.push_back(colours);
        }
        return result;
    }

    std::vector<std::array<std::uint8_t, 4>> Colours(nlohmann::json& colors)
    {
        // Exactly one of the two keys must be present. A value that is not an object counts as
        // having neither and fails the first check.
        const bool pairs = colors.is_object() && colors.contains("pairs");
        const bool quartets = colors.is_object() && colors.contains("quartets");
        if (!pairs && !quartets)
        {
            throw std::runtime_error("Invalid colors: not colors pairs or quartets are present");
        }
        if (pairs && quartets)
        {
            throw std::runtime_error("Invalid colors: both pairs and quartets are present");
        }
        return quartets ? ColourSets<4>(colors["quartets"], "quartets has invalid length (from 1 to 8)",
                                        "quartet is not a quartet (not 4 elements)")
                        : ColourSets<2>(colors["pairs"], "pairs has invalid length (from 1 to 8)",
                                        "pair is not a pair (not 2 elements)");
    }

    // Copies the value's bytes into the block at the offset. The argument's type sets how many
    // bytes are written, so the offsets below must leave each field room and stay within the 36
    // bytes.
    template <typename T>
    void Put(VehicleSoundBlock& block, std::size_t offset, T value)
    {
        std::memcpy(block.data() + offset, &value, sizeof value);
    }

    VehicleSoundBlock Sound(nlohmann::json& audio)
    {
        using namespace vehicle_tables;
        // Value-initialised, so every byte that no field below covers stays zero.
        VehicleSoundBlock block{};
        Put(block, 2, JSON::WholeNumber<std::int16_t>(audio["playerBank"]));
        Put(block, 4, JSON::WholeNumber<std::int16_t>(audio["dummyBank"]));
        Put(block, 8, audio["bassFactor"].get<float>());
        Put(block, 12, audio["enginePitch"].get<float>());
        Put(block, 20, audio["hornPitch"].get<float>());
        Put(block, 25, JSON::WholeNumber<std::uint8_t>(audio["engineUpgrade"]));
        Put(block, 32, audio["engineBaseVolume"].get<float>());
        // The named fields are written after the numeric ones, but each has its own offset, so
        // this order does not change the block. Values from the vehicle tables are one byte each.
        Put(block, 0, Named(audio["type"], kVehicleAudioTypes, "invalid 'audio.type'"));
        Put(block, 6, Named(audio["bassSetting"], kBassSettings, "invalid 'audio.bassSetting'"));
        Put(block, 16, Named(audio["hornType"], kHornTypes, "invalid 'audio.hornType'"));
        Put(block, 24, Named(audio["doorType"], kDoorTypes, "invalid 'audio.doorType'"));
        Put(block, 26, Named(audio["radioStation"], ped_tables::kRadioStations, "invalid 'audio.radioStation'"));
        Put(block, 27, Named(audio["radioType"], kRadioTypes, "invalid 'audio.radioType'"));
        Put(block, 28, Named(audio["vehicleAudioTypeForName"], kVehicleNameSounds,
                             "invalid 'audio.vehicleAudioTypeForName'"));
        return block;
    }

    // Reads the handling keys, nested objects included, into plain values. Drive type, engine type
    // and light sizes become table values, and the flag lists become bit masks.
    VehicleHandlingValues Handling(nlohmann::json& h)
    {
        using namespace vehicle_tables;
        VehicleHandlingValues v;
        v.mass = h["mass"].get<float>();
        v.turnMass = h["turnMass"].get<float>();
        v.dragMultiplier = h["dragMultiplier"].get<float>();
        nlohmann::json& center = h["centerOfMass"];
        v.centerOfMass = {center["x"].get<float>(), center["y"].get<float>(), center["z"].get<float>()};
        v.percentSubmerged = JSON::WholeNumber<std::int32_t>(h["percentSubmerged"]);
        nlohmann::json& traction = h["traction"];
        v.tractionMultiplier = traction["multiplier"].get<float>();
        v.tractionLoss = traction["loss"].get<float>();
        v.tractionBias = traction["bias"].get<float>();
        nlohmann::json& transmission = h["transmission"];
        v.numberOfGears = JSON::WholeNumber<std::int32_t>(transmission["numberOfGears"]);
        v.maxVelocity = transmission["maxVelocity"].get<float>();
        v.engineAcceleration = transmission["engineAcceleration"].get<float>();
        v.engineInertia = transmission["engineInertia"].get<float>();
        v.driveType = Named(transmission["driveType"], kDriveTypes, "invalid 'handling.transmission.driveType'");
        v.engineType = Named(transmission["engineType"], kEngineTypes, "invalid 'handling.transmission.engineType'");
        nlohmann::json& brake = h["brake"];
        v.brakeDeceleration = brake["deceleration"].get<float>();
        v.brakeBias = brake["bias"].get<float>();
        v.abs = brake["ABS"].get<bool>();
        v.steeringLock = h["steeringLock"].get<float>();
        nlohmann::json& suspension = h["suspension"];
        v.suspensionForceLevel = suspension["forceLevel"].get<float>();
        v.suspensionDampingLevel = suspension["dampingLevel"].get<float>();
        v.suspensionHighSpdComDamp = suspension["highSpdComDamp"].get<float>();
        v.suspensionUpperLimit = suspension["upperLimit"].get<float>();
        v.suspensionLowerLimit = suspension["lowerLimit"].get<float>();
        v.suspensionBiasBetweenFrontAndRear = suspension["biasBetweenFrontAndRear"].get<float>();
        v.suspensionAntiDiveMultiplier = suspension["antiDiveMultiplier"].get<float>();
        v.seatOffsetDistance = h["seatOffsetDistance"].get<float>();
        v.collisionDamageMultiplier = h["collisionDamageMultiplier"].get<float>();
        v.cost = JSON::WholeNumber<std::int32_t>(h["cost"]);
        v.modelFlags = Flags(h["modelFlags"], kModelFlags, "invalid 'handling.modelFlags'");
        v.handlingFlags = Flags(h["handlingFlags"], kHandlingFlags, "invalid 'handling.handlingFlags'");
        // Front and rear light sizes share one table and one error text, so the error does not say
        // which of the two failed.
        v.frontLightsSize = Named(h["frontLightsSize"], kLightSizes, "invalid light size");
        v.rearLightsSize = Named(h["rearLightsSize"], kLightSizes, "invalid light size");
        v.animationsGroup = JSON::WholeNumber<std::int32_t>(h["animationsGroup"]);
        return v;
    }

    bool Among(std::int32_t type, std::initializer_list<std::int32_t> types)
    {
        return std::find(types.begin(), types.end(), type) != types.end();
    }
}

VehicleModelDefinition ReadVehicleModelDefinition(nlohmann::json document)
{
    using namespace vehicle_tables;
    VehicleModelDefinition d;
    d.id = JSON::WholeNumber<std::int32_t>(document["id"]);
    d.name = document["name"].get<std::string>();
    // gameName is derived, not read: 'Banshee' becomes 'BANSHEE'.
    d.gameName = UpperCase(d.name);
    d.displayName = document["displayName"].get<std::string>();
    // The type is kept both as text, for the model line, and as its table value, for the branches
    // below; the class is kept the same way.
    d.typeText = document["type"].get<std::string>();
    d.type = Named(document["type"], kVehicleTypes, "invalid 'type'");
    d.model = document["model"].get<std::string>();
    d.textures = document["textures"].get<std::string>();
    d.animationsFile = document["animationsFile"].get<std::string>();
    d.classText = document["class"].get<std::string>();
    d.modelClass = Named(document["class"], kVehicleModelClasses, "invalid 'class'");
    d.gameFlags = JSON::WholeNumber<std::int32_t>(document["gameFlags"]);
    d.componentsRules = ComponentsRules(document["componentsRules"]);
    d.wheelUpgradeCls = JSON::WholeNumber<std::int32_t>(document["wheelUpgradeCls"]);
    const auto features = document["features"].get<std::vector<std::string>>();
    // Only whether 'siren' appears in the features list matters; other entries are ignored.
    d.hasSiren = std::find(features.begin(), features.end(), "siren") != features.end();
    d.colourSets = Colours(document["colors"]);
    d.modifications = document["modifications"].get<std::vector<std::string>>();
    // These two names are appended after the file's own list, so they take the last places in the
    // order ApplyUpgrades walks.
    d.modifications.emplace_back("hydralics");
    d.modifications.emplace_back("stereo");
    // Types car through f_plane read wheelModelIndex. Bike, bmx, boat, train and f_heli keep 0.
    if (Among(d.type, {kCar, kMonsterTruck, kQuad, kHeli, kPlane, kTrailer, kFloatingPlane}))
    {
        d.wheelModelIndex = JSON::WholeNumber<std::uint16_t>(document["wheelModelIndex"]);
    }
    // Wheel sizes are read for car through trailer, bike and bmx. A floating plane, boat, train or
    // f_heli keeps 0 for both.
    if (Among(d.type, {kCar, kMonsterTruck, kQuad, kHeli, kPlane, kTrailer, kBike, kBmx}))
    {
        d.wheelSizeFront = document["wheelSizeFront"].get<float>();
        d.wheelSizeRear = document["wheelSizeRear"].get<float>();
    }
    // Only bike and bmx read bikeSteerAngle, which VehicleModelLine writes in place of the wheel
    // model index.
    if (Among(d.type, {kBike, kBmx}))
    {
        d.bikeSteerAngle = JSON::WholeNumber<std::int32_t>(document["bikeSteerAngle"]);
    }
    if (d.modelClass != kIgnoredClass)
    {
        d.frequency = JSON::WholeNumber<std::int32_t>(document["frequency"]);
    }
    // Sound and handling are read last, so an error in them surfaces only after every earlier key
    // has passed.
    d.sound = Sound(document["audio"]);
    d.handling = Handling(document["handling"]);
    return d;
}

std::string VehicleModelLine(const VehicleModelDefinition& d)
{
    const bool bike = d.type == kBike || d.type == kBmx;
    char line[512];
    // The game name fills two columns, and the components rules go out in hex, so 0x3051 is
    // printed as 3051. The wheel model index passes through int16_t, so 65535 prints as -1.
    std::snprintf(line, sizeof line, "%d %s %s %s %s %s %s %s %d %d %x %d %f %f %d", d.id, d.model.c_str(),
                  d.textures.c_str(), d.typeText.c_str(), d.gameName.c_str(), d.gameName.c_str(),
                  d.animationsFile.c_str(), d.classText.c_str(), d.frequency, d.gameFlags, d.componentsRules,
                  bike ? d.bikeSteerAngle : static_cast<std::int32_t>(static_cast<std::int16_t>(d.wheelModelIndex)),
                  static_cast<double>(d.wheelSizeFront), static_cast<double>(d.wheelSizeRear), d.wheelUpgradeCls);
    return line;
}
