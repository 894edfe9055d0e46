#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A custom vehicle's handling as its definition gives it, before the game's
// record is filled from it.
struct VehicleHandlingValues
{
    float mass = 0;
    float turnMass = 0;
    float dragMultiplier = 0;
    std::array<float, 3> centerOfMass{};
    std::int32_t percentSubmerged = 0;
    float tractionMultiplier = 0;
    float tractionLoss = 0;
    float tractionBias = 0;
    std::int32_t numberOfGears = 0;
    float maxVelocity = 0;
    float engineAcceleration = 0;
    float engineInertia = 0;
    // front 0, rear 1, full 2.
    std::uint8_t driveType = 0;
    // petrol 0, diesel 1, electric 2.
    std::uint8_t engineType = 0;
    float brakeDeceleration = 0;
    float brakeBias = 0;
    bool abs = false;
    float steeringLock = 0;
    float suspensionForceLevel = 0;
    float suspensionDampingLevel = 0;
    float suspensionHighSpdComDamp = 0;
    float suspensionUpperLimit = 0;
    float suspensionLowerLimit = 0;
    float suspensionBiasBetweenFrontAndRear = 0;
    float suspensionAntiDiveMultiplier = 0;
    float seatOffsetDistance = 0;
    float collisionDamageMultiplier = 0;
    std::int32_t cost = 0;
    std::uint32_t modelFlags = 0;
    std::uint32_t handlingFlags = 0;
    // long 0, small 1, big 2, tall 3.
    std::uint8_t frontLightsSize = 0;
    std::uint8_t rearLightsSize = 0;
    std::int32_t animationsGroup = 0;
};

// The game's per-model vehicle sound record, byte for byte.
using VehicleSoundBlock = std::array<std::uint8_t, 36>;

// A custom vehicle as its definition file gives it.
struct VehicleModelDefinition
{
    std::int32_t id = 0;
    std::string name;
    // The name upper-cased byte by byte (a-z only): the handling name and the
    // game name of the model line.
    std::string gameName;
    std::string displayName;
    std::int32_t type = 0;
    std::string typeText;
    std::string model;
    std::string textures;
    std::string animationsFile;
    std::int32_t modelClass = 0;
    std::string classText;
    std::int32_t gameFlags = 0;
    std::uint32_t componentsRules = 0;
    std::int32_t wheelUpgradeCls = 0;
    bool hasSiren = false;
    // Primary, secondary, third and fourth colour of each set; at most 8.
    std::vector<std::array<std::uint8_t, 4>> colourSets;
    std::vector<std::string> modifications;
    std::uint16_t wheelModelIndex = 0;
    float wheelSizeFront = 0;
    float wheelSizeRear = 0;
    std::int32_t bikeSteerAngle = 0;
    std::int32_t frequency = 0;
    VehicleSoundBlock sound{};
    VehicleHandlingValues handling;
};

// Reads a definition document in the file format's order (a missing key
// reads as null and fails the JSON library's conversion); the first failure
// ends it with an exception whose text is the message.
VehicleModelDefinition ReadVehicleModelDefinition(nlohmann::json document);

// The line the game's vehicle section reader takes for the definition, at
// most 511 characters.
std::string VehicleModelLine(const VehicleModelDefinition& definition);
