#pragma once

#include "Client/Private/Models/VehicleModelDefinition.h"
#include "Host/Public/GameAddress.h"
#include "Host/Public/GameDescriptors.h"
#include "Shared/Public/FunctionHook.h"
#include "Shared/Public/Singleton.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

// Custom vehicles: read from their folder of definition files, handed to the
// game as lines of its own vehicle section, and given everything the game
// keeps in separate files for its own vehicles: colour sets, tuning
// components, the siren, the sound record and the handling.
class VehicleModelsManager
{
    friend class Singleton<VehicleModelsManager>;

public:
    void LoadDirectory(const std::filesystem::path& folder);
    // One definition file; a file that cannot be read or converted is logged
    // and adds nothing.
    void LoadFile(const std::filesystem::path& path);
    void RegisterModels();
    // The handling of every custom vehicle into the handling table, behind
    // the entries of the game's own file.
    void RegisterHandling();

    const std::vector<std::unique_ptr<VehicleModelDefinition>>& Definitions() const noexcept
    {
        return definitions_;
    }

    // The custom vehicle of a model id, or null.
    const VehicleModelDefinition* Find(std::int32_t id) const;

    // The 36-byte sound record of a model id into `destination`: the custom
    // vehicle's own, else the game's record of the id (400 to 611).
    // Returns the destination.
    GameAddress CopySoundSettings(GameAddress destination, std::int32_t id) const;

    // The colour sets of the custom vehicles into their model infos.
    void ApplyColourSets() const;
    // The tuning components of the custom vehicles into their model infos.
    void ApplyUpgrades() const;

private:
    using ColoursHook = FunctionHook<decltype(game::functions::kLoadCarColours)::Sig>;
    using UpgradesHook = FunctionHook<decltype(game::functions::kLoadCarUpgrades)::Sig>;
    using SirenHook = FunctionHook<decltype(game::functions::kVehicleHasSiren)::Sig>;

    VehicleModelsManager() = default;
    void Initialize();
    void Terminate();

    std::vector<std::unique_ptr<VehicleModelDefinition>> definitions_;
    std::unordered_map<std::int32_t, const VehicleModelDefinition*> byId_;
    ColoursHook coloursHook_;
    UpgradesHook upgradesHook_;
    SirenHook sirenHook_;
};
