/*
 * Converts a ped definition document into the game's values field by field, looking each name up
 * in the ped tables. Plain fields go through JSON::FieldReader, while the vehicle classes and
 * radio stations have their own readers here. Each failure throws JSON::DeserializationFail with a
 * message naming the field, so the first bad field ends the read. The voice type is read before
 * the voice range because it chooses the table those two names are looked up in.
 */
#include "Client/Private/Models/PedModelDefinition.h"

#include "Client/Private/JSON/FieldReader.h"
#include "Client/Private/Models/PedModelTables.h"

#include <fmt/format.h>

namespace
{
    // Never returns, so the code after each check can rely on the value having passed.
    [[noreturn]] void Fail(const std::string& message)
    {
        throw JSON::DeserializationFail(message);
    }

    // "ALL", or a list of vehicle classes.
    std::int32_t CanDriveCars(const JSON::FieldReader& reader)
    {
        const nlohmann::json& value = reader.Required("canDriveCars");
        // Any string other than ALL falls through to the array check and fails there.
        if (value.is_string() && value.get_ref<const std::string&>() == "ALL")
        {
            return ped_tables::kAllVehicleClasses;
        }
        if (!value.is_array())
        {
            Fail("Field canDriveCars must be either a string 'ALL' or a list of vehicle classes");
        }
        std::int32_t classes = 0;
        for (std::size_t i = 0; i < value.size(); ++i)
        {
            const nlohmann::json& item = value[i];
            if (!item.is_string())
            {
                Fail(fmt::format("canDriveCars[{}] must be a string, but is {}", i, item.type_name()));
            }
            const auto found = ped_tables::kVehicleClasses.find(item.get<std::string>());
            if (found == ped_tables::kVehicleClasses.end())
            {
                Fail(fmt::format("canDriveCars[{}] is invalid vehicle class", i));
            }
            // Each class sets its own bit: TAXI and MOPED give 64 + 128 = 192. A repeated class
            // changes nothing, and an empty list gives 0.
            classes |= 1 << found->second;
        }
        return classes;
    }

    std::array<std::uint8_t, 2> RadioStations(const JSON::FieldReader& reader)
    {
        const nlohmann::json& value = reader.Required("radioStations");
        if (!value.is_array())
        {
            Fail(fmt::format("radioStations must be an array, but is {}", value.type_name()));
        }
        // Exactly two names, stored in order; COUNTRY and OFF give 2 and 13.
        if (value.size() != 2)
        {
            Fail(fmt::format("radioStations must be an array of 2 items, but size is {}", value.size()));
        }
        std::array<std::uint8_t, 2> stations{};
        for (std::size_t i = 0; i < stations.size(); ++i)
        {
            const nlohmann::json& item = value[i];
            if (!item.is_string())
            {
                Fail(fmt::format("radioStations[{}] must be a string, but is {}", i, item.type_name()));
            }
            const auto found = ped_tables::kRadioStations.find(item.get<std::string>());
            if (found == ped_tables::kRadioStations.end())
            {
                Fail(fmt::format("radioStations[{}] is invalid radio station", i));
            }
            stations[i] = found->second;
        }
        return stations;
    }
}

PedModelDefinition ReadPedModelDefinition(const nlohmann::json& document)
{
    const JSON::FieldReader reader(document);
    PedModelDefinition definition;
    definition.id = static_cast<std::int32_t>(reader.Integer("id"));
    definition.name = reader.Text("name");
    definition.displayName = reader.Text("displayName");
    definition.model = reader.Text("model");
    definition.textures = reader.Text("textures");
    definition.type = reader.Enum("type", ped_tables::kPedTypes);
    definition.statName = reader.Text("statName");
    definition.animGroup = reader.Enum("animGroup", ped_tables::kPedAnimGroups);
    definition.canDriveCars = CanDriveCars(reader);
    definition.flags = reader.Flags("flags", ped_tables::kPedFlags);
    definition.animFile = reader.Text("animFile");
    definition.radioStations = RadioStations(reader);
    definition.voiceType = reader.Enum("voiceType", ped_tables::kVoiceTypes);
    const auto* voices = ped_tables::VoiceTable(definition.voiceType);
    // Among the voice types, only SPC has no table, so it ends the read here.
    if (voices == nullptr)
    {
        Fail("Specified voice type is not supported");
    }
    // Both names are looked up separately in the chosen type's table; under PLAYER, CD gives 4.
    definition.voiceMin = reader.Enum("voiceMin", *voices);
    definition.voiceMax = reader.Enum("voiceMax", *voices);
    return definition;
}
