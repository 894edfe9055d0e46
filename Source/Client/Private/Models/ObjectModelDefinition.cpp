/*
 * Turns an object definition document into its fields, and those fields into the space-separated
 * line the game's object section reader takes. Flag names become bits through a fixed table.
 */
#include "Client/Private/Models/ObjectModelDefinition.h"

#include "Client/Private/JSON/WholeNumber.h"

#include <cstdio>
#include <stdexcept>

// Each name stands for exactly one bit, from 0x1 up to 0x400000.
const std::unordered_map<std::string, std::uint32_t> kObjectModelFlags = {
    {"IS_ROAD", 0x1},
    {"0x2", 0x2},
    {"DRAW_LAST", 0x4},
    {"ADDITIVE", 0x8},
    {"0x10", 0x10},
    {"ANIM_SOMETHING", 0x20},
    {"NO_ZBUFFER_WRITE", 0x40},
    {"DONT_RECEIVE_SHADOWS", 0x80},
    {"0x100", 0x100},
    {"IS_GLASS_TYPE_1", 0x200},
    {"IS_GLASS_TYPE_2", 0x400},
    {"IS_GARAGE_DOOR", 0x800},
    {"IS_DAMAGEABLE", 0x1000},
    {"IS_TREE", 0x2000},
    {"IS_PALM", 0x4000},
    {"DOES_NOT_COLLIDE_WITH_FLYER", 0x8000},
    {"IS_EXPLOSIVE_UNUSED", 0x10000},
    {"IS_COP_BODYPART_UNUSED", 0x20000},
    {"0x40000", 0x40000},
    {"IS_UNKNOWN", 0x80000},
    {"IS_TAG", 0x100000},
    {"DISABLE_BACKFACE_CULLING", 0x200000},
    {"IS_BREAKABLE_STATUE", 0x400000},
};

// The document is taken by value, so the null entries the index operator inserts for missing keys
// stay in this copy.
ObjectModelDefinition ReadObjectModelDefinition(nlohmann::json document)
{
    // The mutable index operator: a missing key reads as null, a document
    // that is no object (nor null) fails on the first key.
    ObjectModelDefinition definition;
    definition.id = JSON::WholeNumber<std::int32_t>(document["id"]);
    definition.model = document["model"].get<std::string>();
    definition.textures = document["textures"].get<std::string>();
    definition.drawDistance = document["drawDistance"].get<float>();
    // An array gives its elements, an object its values, null nothing, and
    // any other value itself.
    for (const nlohmann::json& item : document["flags"])
    {
        const auto found = kObjectModelFlags.find(item.get<std::string>());
        if (found == kObjectModelFlags.end())
        {
            throw std::runtime_error("Invalid object model flag");
        }
        // OR-ed in, so a repeated flag changes nothing; IS_ROAD and DRAW_LAST together give 5.
        definition.flags |= found->second;
    }
    return definition;
}

std::string ObjectModelLine(const ObjectModelDefinition& definition)
{
    char line[1024];
    // For id 1000, model box, textures boxtex, distance 150 and flags 5 this gives "1000 box
    // boxtex 150.000000 5"; longer output is cut at 1023 characters.
    std::snprintf(line, sizeof line, "%d %s %s %f %d", definition.id, definition.model.c_str(),
                  definition.textures.c_str(), static_cast<double>(definition.drawDistance),
                  static_cast<std::int32_t>(definition.flags));
    return line;
}
