#pragma once

#include "Host/Public/GameDescriptors.h"
#include "Shared/Public/FunctionHook.h"
#include "Shared/Public/Singleton.h"

#include <filesystem>

// Brings custom models into the game: creates the model managers, has the
// game register the custom archive right after its interior archive, reads
// the definition files and hands them to the game as soon as it has read
// DATA\DEFAULT.DAT.
class ModelsManager
{
    friend class Singleton<ModelsManager>;

public:
    // The custom archive, as the game is given it.
    static constexpr const char* kCustomImageArchive = "VELMORA\\MODELS\\VELMORA.IMG";

    // Reads the objects, peds and vehicles folders below `root`, in that
    // order.
    void LoadDefinitions(const std::filesystem::path& root);
    // Vehicles, then objects, then peds.
    void RegisterModels();

private:
    using ImageHook = FunctionHook<decltype(game::functions::kAddImageToList)::Sig>;
    using LevelFileHook = FunctionHook<decltype(game::functions::kLoadLevelFile)::Sig>;

    ModelsManager() = default;
    void Initialize();
    void Terminate();

    std::uint32_t AddImage(ImageHook::Original original, GameAddress path, bool notPlayer);
    void ReadLevelFile(LevelFileHook::Original original, GameAddress path);

    ImageHook imageHook_;
    LevelFileHook levelFileHook_;
};
