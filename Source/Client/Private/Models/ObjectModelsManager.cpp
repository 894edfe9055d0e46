#include "Client/Private/Models/ObjectModelsManager.h"

#include "Client/Private/Models/DefinitionFolder.h"
#include "Host/Public/Memory.h"
#include "Host/Public/GameDescriptors.h"
#include "Shared/Public/Logger.h"

#include <fstream>

void ObjectModelsManager::LoadDirectory(const std::filesystem::path& folder)
{
    LoadDefinitionFolder(
        folder, "object", [this](const std::filesystem::path& file) { LoadFile(file); },
        [this] { return definitions_.size(); });
}

void ObjectModelsManager::LoadFile(const std::filesystem::path& path)
{
    try
    {
        std::ifstream stream(path, std::ios::binary);
        auto definition = std::make_unique<ObjectModelDefinition>(
            ReadObjectModelDefinition(nlohmann::json::parse(stream, nullptr, true, false)));
        definitions_.push_back(std::move(definition));
    }
    catch (const std::exception& e)
    {
        LOG_ERROR("Failed to load custom obj model definition from {:?}", DefinitionPathText(path));
        LOG_ERROR("Got an exception: {}", e.what());
    }
}

void ObjectModelsManager::RegisterModels()
{
    LOG_INFO("Registering object models");
    for (const std::unique_ptr<ObjectModelDefinition>& definition : definitions_)
    {
        const GameAddress line = host::memory::AllocateText(ObjectModelLine(*definition));
        game::functions::kLoadObjectLine.Call(line);
        host::memory::Free(line);
    }
}
