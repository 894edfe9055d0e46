/*
 * Collects ped definitions from one folder and registers each with the game as a ped model. For
 * each definition it first has the ped store make room, then adds the model under its id and
 * writes the definition's values into the returned model info. Names such as the stat name and the
 * model are turned into game values by the game's own lookups.
 */
#include "Client/Private/Models/PedModelsManager.h"

#include "Client/Private/Models/DefinitionFile.h"
#include "Client/Private/Models/DefinitionFolder.h"
#include "Client/Private/Patches/StoresPatcher.h"
#include "Shared/Public/ModelKey.h"
#include "Host/Public/GameDescriptors.h"
#include "Shared/Public/GameText.h"
#include "Shared/Public/Logger.h"

void PedModelsManager::LoadDirectory(const std::filesystem::path& folder)
{
    LoadDefinitionFolder(
        folder, "ped", [this](const std::filesystem::path& file) { LoadFile(file); },
        [this] { return definitions_.size(); });
}

void PedModelsManager::LoadFile(const std::filesystem::path& path)
{
    KeepDefinition(ReadPedDefinitionFile(path), definitions_);
}

void PedModelsManager::RegisterModels()
{
    using namespace game;
    LOG_INFO("Registering ped models");
    for (const std::unique_ptr<PedModelDefinition>& ped : definitions_)
    {
        // The game's add function is called directly, past the hooked call
        // that would make room first.
        Singleton<StoresPatcher>::Get().Store(stores::kPedStoreName).MakeRoomForOne();
        // Every following write targets the model info this call returns.
        const GameAddress info = functions::kAddPedModel.Call(ped->id);
        members::kModelInfoKey.Write(info, ModelKey(ped->model));
        // Each GameText temporary lives until the end of its full expression, so its address stays
        // valid through the call that reads it.
        functions::kSetTexDictionary.Call(info, GameText(ped->textures).Address());
        slots::kModelInfoSetAnimFile.Call(info, GameText(ped->animFile).Address());
        functions::kSetColModel.Call(info, objects::kPedColModel, false);
        members::kPedModelType.Write(info, ped->type);
        members::kPedModelStatType.Write(info, functions::kGetPedStatType.Call(GameText(ped->statName).Address()));
        members::kPedModelAnimGroup.Write(info, ped->animGroup);
        // Narrowed to 16 bits; class bits reach at most 4095 and the only flag is 1.
        members::kPedModelCarsCanDrive.Write(info, static_cast<std::uint16_t>(ped->canDriveCars));
        members::kPedModelFlags.Write(info, static_cast<std::uint16_t>(ped->flags));
        members::kPedModelRadio1.Write(info, ped->radioStations[0]);
        members::kPedModelRadio2.Write(info, ped->radioStations[1]);
        members::kPedModelRace.Write(
            info, static_cast<std::uint8_t>(functions::kGetRaceType.Call(GameText(ped->model).Address())));
        members::kPedModelVoiceType.Write(info, ped->voiceType);
        members::kPedModelVoiceMin.Write(info, static_cast<std::uint16_t>(ped->voiceMin));
        members::kPedModelVoiceMax.Write(info, static_cast<std::uint16_t>(ped->voiceMax));
        // The current voice starts at the low end of the range.
        members::kPedModelVoiceCurrent.Write(info, static_cast<std::uint16_t>(ped->voiceMin));
    }
}
