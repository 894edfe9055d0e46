#pragma once

#include "Client/Private/Models/PedModelDefinition.h"
#include "Shared/Public/Singleton.h"

#include <filesystem>
#include <memory>
#include <vector>

// Custom peds (character skins): read from their folder of definition files,
// then made ped model infos of the game with every attribute the game's own
// ped lines carry.
class PedModelsManager
{
    friend class Singleton<PedModelsManager>;

public:
    void LoadDirectory(const std::filesystem::path& folder);
    // One definition file; a file that cannot be read or converted is logged
    // and adds nothing.
    void LoadFile(const std::filesystem::path& path);
    void RegisterModels();

    const std::vector<std::unique_ptr<PedModelDefinition>>& Definitions() const noexcept
    {
        return definitions_;
    }

private:
    PedModelsManager() = default;
    void Initialize() {}
    // The definitions live until the manager ends.
    void Terminate()
    {
        definitions_.clear();
    }

    std::vector<std::unique_ptr<PedModelDefinition>> definitions_;
};
