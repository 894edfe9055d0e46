/*
 * Collects object definitions from one folder through the shared definition helpers. It then feeds
 * each definition, in the order kept, as a text line to the game's object line loader.
 */
#include "Client/Private/Models/ObjectModelsManager.h"

#include "Client/Private/Models/DefinitionFile.h"
#include "Client/Private/Models/DefinitionFolder.h"
#include "Shared/Public/GameText.h"
#include "Host/Public/GameDescriptors.h"
#include "Shared/Public/Logger.h"


void ObjectModelsManager::LoadDirectory(const std::filesystem::path& folder)
{
    LoadDefinitionFolder(
        folder, "object", [this](const std::filesystem::path& file) { LoadFile(file); },
        [this] { return definitions_.size(); });
}

void ObjectModelsManager::LoadFile(const std::filesystem::path& path)
{
    KeepDefinition(ReadObjectDefinitionFile(path), definitions_);
}

void ObjectModelsManager::RegisterModels()
{
    LOG_INFO("Registering object models");
    for (const std::unique_ptr<ObjectModelDefinition>& definition : definitions_)
    {
        // The text stays alive until the end of this iteration, past the call that reads it.
        const GameText line(ObjectModelLine(*definition));
        game::functions::kLoadObjectLine.Call(line.Address());
    }
}
