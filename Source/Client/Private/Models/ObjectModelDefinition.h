#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>

// A custom object (a static map object) as its definition file gives it.
struct ObjectModelDefinition
{
    std::int32_t id = 0;
    std::string model;
    std::string textures;
    float drawDistance = 0.0f;
    std::uint32_t flags = 0;
};

// The object flags by name; the names that are numbers stand for bits that
// have no word name.
extern const std::unordered_map<std::string, std::uint32_t> kObjectModelFlags;

// Reads a definition document in the file format's order. Fails with the
// JSON library's own errors for a value of the wrong type (a missing key
// reads as null), and with "Invalid object model flag" for an unknown flag.
ObjectModelDefinition ReadObjectModelDefinition(nlohmann::json document);

// The line the game's object section reader takes for the definition:
// "id model textures drawDistance flags", at most 1023 characters.
std::string ObjectModelLine(const ObjectModelDefinition& definition);
