#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>

// A custom ped (a character skin) as its definition file gives it, with the
// names of the game's concepts turned into the game's values.
struct PedModelDefinition
{
    std::int32_t id = 0;
    // Kept, not registered.
    std::string name;
    std::string displayName;
    std::string model;
    std::string textures;
    std::int32_t type = 0;
    std::string statName;
    std::int32_t animGroup = 0;
    // Bits 1 << vehicle class.
    std::int32_t canDriveCars = 0;
    std::int32_t flags = 0;
    std::string animFile;
    std::array<std::uint8_t, 2> radioStations{};
    std::uint16_t voiceType = 0;
    std::int32_t voiceMin = 0;
    std::int32_t voiceMax = 0;
};

// Reads a definition document field by field, in the order the file format
// gives; the first field that is wrong ends it with JSON::DeserializationFail
// and its message.
PedModelDefinition ReadPedModelDefinition(const nlohmann::json& document);
