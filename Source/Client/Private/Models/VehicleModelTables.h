#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// The names a vehicle definition gives the game's concepts by, and their
// values; built once when the program starts.
namespace vehicle_tables
{
    // Also the texts written into the vehicle's model line.
    extern const std::unordered_map<std::string, std::int32_t> kVehicleTypes;
    extern const std::unordered_map<std::string, std::int32_t> kVehicleModelClasses;

    extern const std::unordered_map<std::string, std::uint8_t> kVehicleAudioTypes;
    extern const std::unordered_map<std::string, std::uint8_t> kBassSettings;
    extern const std::unordered_map<std::string, std::uint8_t> kHornTypes;
    extern const std::unordered_map<std::string, std::uint8_t> kDoorTypes;
    extern const std::unordered_map<std::string, std::uint8_t> kRadioTypes;
    extern const std::unordered_map<std::string, std::uint8_t> kVehicleNameSounds;
    // The kinds of a tuning components rule, as bits 12-15 of the rule.
    extern const std::unordered_map<std::string, std::uint32_t> kComponentsRuleKinds;

    // Handling.
    extern const std::unordered_map<std::string, std::uint8_t> kDriveTypes;
    extern const std::unordered_map<std::string, std::uint8_t> kEngineTypes;
    extern const std::unordered_map<std::string, std::uint8_t> kLightSizes;
    extern const std::unordered_map<std::string, std::uint32_t> kModelFlags;
    extern const std::unordered_map<std::string, std::uint32_t> kHandlingFlags;
}
