#include "Client/Private/Models/PedModelsManager.h"

#include "Client/Private/JSON/FieldReader.h"
#include "Client/Private/Models/DefinitionFolder.h"
#include "Client/Private/Models/ModelKey.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Shared/Public/Logger.h"

#include <fstream>
#include <variant>

namespace
{
    // A definition, or what is wrong with it.
    std::variant<PedModelDefinition, std::string> Convert(const nlohmann::json& document)
    {
        try
        {
            return ReadPedModelDefinition(document);
        }
        catch (const JSON::DeserializationFail& fail)
        {
            return std::string(fail.what());
        }
    }

    // The game's lookups take C strings in its own memory.
    template <typename Lookup>
    auto WithText(const std::string& text, Lookup lookup)
    {
        const GameAddress address = host::memory::AllocateText(text);
        const auto result = lookup(address);
        host::memory::Free(address);
        return result;
    }
}

void PedModelsManager::LoadDirectory(const std::filesystem::path& folder)
{
    LoadDefinitionFolder(
        folder, "ped", [this](const std::filesystem::path& file) { LoadFile(file); },
        [this] { return definitions_.size(); });
}

void PedModelsManager::LoadFile(const std::filesystem::path& path)
{
    try
    {
        std::ifstream stream(path, std::ios::binary);
        auto converted = Convert(nlohmann::json::parse(stream, nullptr, true, false));
        if (auto* error = std::get_if<std::string>(&converted))
        {
            LOG_ERROR("Failed to load custom ped model definition from {:?}", DefinitionPathText(path));
            LOG_ERROR("Parsing error: {}", *error);
            return;
        }
        definitions_.push_back(std::make_unique<PedModelDefinition>(std::get<PedModelDefinition>(std::move(converted))));
    }
    catch (const std::exception& e)
    {
        LOG_ERROR("Failed to load custom ped model definition from {:?}", DefinitionPathText(path));
        LOG_ERROR("Got an exception: {}", e.what());
    }
}

void PedModelsManager::RegisterModels()
{
    using namespace game;
    LOG_INFO("Registering ped models");
    for (const std::unique_ptr<PedModelDefinition>& ped : definitions_)
    {
        const GameAddress info = functions::kAddPedModel.Call(ped->id);
        members::kModelInfoKey.Write(info, ModelKey(ped->model));
        WithText(ped->textures, [&](GameAddress text) {
            functions::kSetTexDictionary.Call(info, text);
            return 0;
        });
        WithText(ped->animFile, [&](GameAddress text) {
            slots::kModelInfoSetAnimFile.Call(info, text);
            return 0;
        });
        functions::kSetColModel.Call(info, objects::kPedColModel, false);
        members::kPedModelType.Write(info, ped->type);
        members::kPedModelStatType.Write(
            info, WithText(ped->statName, [](GameAddress text) { return functions::kGetPedStatType.Call(text); }));
        members::kPedModelAnimGroup.Write(info, ped->animGroup);
        members::kPedModelCarsCanDrive.Write(info, static_cast<std::uint16_t>(ped->canDriveCars));
        members::kPedModelFlags.Write(info, static_cast<std::uint16_t>(ped->flags));
        members::kPedModelRadio1.Write(info, ped->radioStations[0]);
        members::kPedModelRadio2.Write(info, ped->radioStations[1]);
        members::kPedModelRace.Write(
            info, static_cast<std::uint8_t>(
                      WithText(ped->model, [](GameAddress text) { return functions::kGetRaceType.Call(text); })));
        members::kPedModelVoiceType.Write(info, ped->voiceType);
        members::kPedModelVoiceMin.Write(info, static_cast<std::uint16_t>(ped->voiceMin));
        members::kPedModelVoiceMax.Write(info, static_cast<std::uint16_t>(ped->voiceMax));
        members::kPedModelVoiceCurrent.Write(info, static_cast<std::uint16_t>(ped->voiceMin));
    }
}
