#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// The names a ped definition gives the game's concepts by, and their values.
// Built once when the program starts, before any definition is read.
namespace ped_tables
{
    // Ped types, 0 upwards.
    extern const std::unordered_map<std::string, std::int32_t> kPedTypes;
    // The game's animation groups of peds, 118 upwards.
    extern const std::unordered_map<std::string, std::int32_t> kPedAnimGroups;
    extern const std::unordered_map<std::string, std::int32_t> kPedFlags;
    // Vehicle classes by bit index: a class sets bit 1 << index.
    extern const std::unordered_map<std::string, std::int32_t> kVehicleClasses;
    inline constexpr std::int32_t kAllVehicleClasses = 4095;
    extern const std::unordered_map<std::string, std::uint8_t> kRadioStations;
    extern const std::unordered_map<std::string, std::uint16_t> kVoiceTypes;

    // Voice types 0 to 4 have a table of voices; the others are not supported.
    inline constexpr std::uint16_t kSupportedVoiceTypes = 5;
    // The voices of a voice type by name, or null for an unsupported type.
    const std::unordered_map<std::string, std::int32_t>* VoiceTable(std::uint16_t voiceType) noexcept;
}
