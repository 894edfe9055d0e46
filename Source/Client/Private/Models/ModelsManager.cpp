/*
 * Starts and stops the models managers and hooks two game loaders: the one that adds an image
 * archive and the one that reads a level file. When the game adds its interior archive, the custom
 * archive is added right after it. When it finishes the default level file, every manager
 * registers its models, vehicles first, then objects, then peds. LoadDefinitions reads the
 * definition folders separately, in the order objects, peds, vehicles.
 */
#include "Client/Private/Models/ModelsManager.h"

#include "Client/Private/Models/MyCDarkel.h"
#include "Client/Private/Models/MyHandlingDataManager.h"
#include "Client/Private/Models/ObjectModelsManager.h"
#include "Client/Private/Models/PedModelsManager.h"
#include "Client/Private/Models/VehicleModelsManager.h"
#include "Host/Public/Memory.h"
#include "Shared/Public/GameText.h"
#include "Shared/Public/Logger.h"

#include <algorithm>
#include <string_view>

namespace
{
    constexpr const char* kInteriorArchive = "MODELS\\GTA_INT.IMG";
    constexpr const char* kDefaultLevelFile = "DATA\\DEFAULT.DAT";

    // The game compares its paths without regard to ASCII letter case.
    bool SamePath(std::string_view a, std::string_view b)
    {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        // The four-iterator form also requires equal length: "models\gta_int.img" matches the
        // interior archive, but "models\gta_int.img.bak" does not.
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [&](char x, char y) { return lower(x) == lower(y); });
    }
}

void ModelsManager::Initialize()
{
    // The managers start before the hooks are installed, so a hook that fires at once finds them
    // ready.
    Singleton<MyHandlingDataManager>::Initialize();
    Singleton<MyCDarkel>::Initialize();
    Singleton<VehicleModelsManager>::Initialize();
    Singleton<ObjectModelsManager>::Initialize();
    Singleton<PedModelsManager>::Initialize();

    imageHook_.SetTarget(game::functions::kAddImageToList);
    imageHook_.SetHandler([this](ImageHook::Original original, GameAddress path, bool notPlayer) {
        return AddImage(original, path, notPlayer);
    });
    imageHook_.Install();

    levelFileHook_.SetTarget(game::functions::kLoadLevelFile);
    levelFileHook_.SetHandler(
        [this](LevelFileHook::Original original, GameAddress path) { ReadLevelFile(original, path); });
    levelFileHook_.Install();
}

void ModelsManager::Terminate()
{
    // The hooks go first, so no handler can run into a manager that has already been terminated.
    levelFileHook_.Remove();
    imageHook_.Remove();
    Singleton<VehicleModelsManager>::Terminate();
    Singleton<PedModelsManager>::Terminate();
    Singleton<ObjectModelsManager>::Terminate();
    Singleton<MyCDarkel>::Terminate();
    Singleton<MyHandlingDataManager>::Terminate();
}

void ModelsManager::LoadDefinitions(const std::filesystem::path& root)
{
    Singleton<ObjectModelsManager>::Get().LoadDirectory(root / "objects");
    Singleton<PedModelsManager>::Get().LoadDirectory(root / "peds");
    Singleton<VehicleModelsManager>::Get().LoadDirectory(root / "vehicles");
}

void ModelsManager::RegisterModels()
{
    Singleton<VehicleModelsManager>::Get().RegisterModels();
    Singleton<ObjectModelsManager>::Get().RegisterModels();
    Singleton<PedModelsManager>::Get().RegisterModels();
}

std::uint32_t ModelsManager::AddImage(ImageHook::Original original, GameAddress path, bool notPlayer)
{
    // A null path is passed on to the game unchanged and is only logged as an empty text.
    const std::string text = path == 0 ? std::string() : host::memory::ReadText(path);
    LOG_TRACE("CStreaming::AddImageToList({:?}, {})", text, notPlayer);
    // The game's archive is added first, and its index is what the caller gets; the index of the
    // custom archive is dropped.
    const std::uint32_t index = original(path, notPlayer);
    if (path != 0 && SamePath(text, kInteriorArchive))
    {
        const GameText custom(kCustomImageArchive);
        // The custom archive is added with notPlayer true, whatever the game passed for the
        // interior one.
        original(custom.Address(), true);
    }
    return index;
}

void ModelsManager::ReadLevelFile(LevelFileHook::Original original, GameAddress path)
{
    // Registration waits until the game has read the default level file itself.
    original(path);
    if (path != 0 && SamePath(host::memory::ReadText(path), kDefaultLevelFile))
    {
        RegisterModels();
    }
}
