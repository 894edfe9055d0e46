/*
 * Keeps the loaded custom vehicle definitions and plugs them into the game. Initialize hooks the
 * game's colour and upgrade loaders so that each runs the original and then applies every
 * definition's colour sets or upgrades. It also hooks the siren check to answer for custom model
 * ids, and patches a jump so the game's sound-settings lookup goes through CopySoundSettings.
 * Files load into definitions_, with byId_ indexing them by id, and RegisterModels and
 * RegisterHandling feed them to the game. Terminate removes two hooks and drops the definitions,
 * while the remaining redirections fall back to the game's own data.
 */
#include "Client/Private/Models/VehicleModelsManager.h"

#include "Client/Private/Models/DefinitionFile.h"
#include "Client/Private/Models/DefinitionFolder.h"
#include "Client/Private/Models/MyHandlingDataManager.h"
#include "Client/Private/Models/VehicleHandlingRegistration.h"
#include "Host/Public/Boundary.h"
#include "Host/Public/Memory.h"
#include "Host/Public/Platform.h"
#include "Shared/Public/MemoryPatch.h"
#include "Shared/Public/GameText.h"
#include "Shared/Public/Logger.h"

#include <algorithm>
#include <new>

namespace
{
    // The index out-parameter of the game's lookup by name.
    class ComponentIndex
    {
    public:
        // Allocates one int32 through the host and sets it to -1. A failed allocation throws
        // std::bad_alloc.
        ComponentIndex() : slot_(host::memory::Allocate(sizeof(std::int32_t), host::memory::kReadWrite))
        {
            if (slot_ == 0)
            {
                throw std::bad_alloc();
            }
            host::memory::Write<std::int32_t>(slot_, -1);
        }
        // Not copyable, so each slot is freed exactly once.
        ComponentIndex(const ComponentIndex&) = delete;
        ComponentIndex& operator=(const ComponentIndex&) = delete;
        ~ComponentIndex()
        {
            host::memory::Free(slot_);
        }

        GameAddress Address() const noexcept
        {
            return slot_;
        }
        std::int32_t Read() const
        {
            return host::memory::Read<std::int32_t>(slot_);
        }

    private:
        GameAddress slot_;
    };

    GameAddress CopyGameSoundSettings(GameAddress destination, std::int32_t id)
    {
        // The game's own table is indexed by model id minus 400, so id 400 reads its first record.
        host::memory::Write(destination,
                            game::data::kVehicleSoundSettings.Read(static_cast<std::uint32_t>(id - 400)));
        return destination;
    }

    // Where the game's sound-settings function now jumps: game code calling
    // into the system. Without the manager, the game's own records answer.
    GameAddress VLM_STDCALL SoundSettingsEntry(GameAddress destination, std::int32_t id)
    {
        // The game's call runs inside host::boundary::Enter, and whatever the lambda returns is
        // returned to the game.
        return host::boundary::Enter([&] {
            return Singleton<VehicleModelsManager>::IsInitialized()
                       ? Singleton<VehicleModelsManager>::Get().CopySoundSettings(destination, id)
                       : CopyGameSoundSettings(destination, id);
        });
    }

    // An index out-parameter of 0 asks for no index. Callers treat a result of 0 as no model of
    // that name.
    GameAddress ModelInfoByName(const std::string& name, GameAddress indexOut = 0)
    {
        const GameText text(name);
        return game::functions::kGetModelInfoByName.Call(text.Address(), indexOut);
    }
}

void VehicleModelsManager::Initialize()
{
    coloursHook_.SetTarget(game::functions::kLoadCarColours);
    coloursHook_.SetHandler([this](ColoursHook::Original original) {
        // The original loader runs first, so a definition's sets overwrite whatever the game's
        // file put on that model.
        original();
        ApplyColourSets();
    });
    coloursHook_.Install();

    upgradesHook_.SetTarget(game::functions::kLoadCarUpgrades);
    upgradesHook_.SetHandler([this](UpgradesHook::Original original) {
        original();
        ApplyUpgrades();
    });
    upgradesHook_.Install();

    sirenHook_.SetTarget(game::functions::kVehicleHasSiren);
    sirenHook_.SetHandler([this](SirenHook::Original original, GameAddress vehicle) {
        // A custom model id answers from its definition's features; any other id goes to the
        // game's own check.
        if (const VehicleModelDefinition* definition = Find(game::members::kEntityModelIndex.Read(vehicle)))
        {
            return definition->hasSiren;
        }
        return original(vehicle);
    });
    sirenHook_.Install();

    // The game's sound-settings function begins with a jump to ours.
    using SoundSettingsSig = decltype(game::functions::kGetSoundSettings)::Sig;
    patch::WriteJump(game::functions::kGetSoundSettings.address,
                     host::code::AddressOf<SoundSettingsSig>(&SoundSettingsEntry));
}

void VehicleModelsManager::Terminate()
{
    // The siren hook and the sound redirections stay; without definitions
    // they answer as the game does.
    coloursHook_.Remove();
    upgradesHook_.Remove();
    // byId_ holds raw pointers into definitions_, so it is emptied first.
    byId_.clear();
    definitions_.clear();
}

void VehicleModelsManager::LoadDirectory(const std::filesystem::path& folder)
{
    LoadDefinitionFolder(
        folder, "vehicle", [this](const std::filesystem::path& file) { LoadFile(file); },
        [this] { return definitions_.size(); });
}

void VehicleModelsManager::LoadFile(const std::filesystem::path& path)
{
    // A definition is indexed only if it was kept. If two kept definitions share an id, the later
    // one replaces the earlier in byId_, so Find returns the later one.
    if (const VehicleModelDefinition* definition = KeepDefinition(ReadVehicleDefinitionFile(path), definitions_))
    {
        byId_[definition->id] = definition;
    }
}

void VehicleModelsManager::RegisterModels()
{
    LOG_INFO("Registering vehicle models");
    for (const std::unique_ptr<VehicleModelDefinition>& definition : definitions_)
    {
        // Each definition becomes one text line passed to the game's vehicle line loader, in load
        // order.
        const GameText line(VehicleModelLine(*definition));
        game::functions::kLoadVehicleLine.Call(line.Address());
    }
}

void VehicleModelsManager::RegisterHandling()
{
    RegisterVehicleHandling(definitions_, Singleton<MyHandlingDataManager>::Get());
}

const VehicleModelDefinition* VehicleModelsManager::Find(std::int32_t id) const
{
    const auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : found->second;
}

GameAddress VehicleModelsManager::CopySoundSettings(GameAddress destination, std::int32_t id) const
{
    if (const VehicleModelDefinition* definition = Find(id))
    {
        // A custom id gets its definition's 36 bytes verbatim; any other id gets the game's
        // record.
        host::memory::WriteBytes(destination, definition->sound.data(), definition->sound.size());
    }
    else
    {
        CopyGameSoundSettings(destination, id);
    }
    return destination;
}

void VehicleModelsManager::ApplyColourSets() const
{
    for (const std::unique_ptr<VehicleModelDefinition>& definition : definitions_)
    {
        if (definition->colourSets.empty())
        {
            continue;
        }
        const GameAddress info = ModelInfoByName(definition->model);
        if (info == 0)
        {
            continue;
        }
        // Capped by the game's per-model set count. Three pairs in a definition write a count of
        // 3.
        const auto sets = static_cast<std::uint32_t>(
            std::min<std::size_t>(definition->colourSets.size(), game::members::kVehicleModelColourSets));
        game::members::kVehicleModelColourSetCount.Write(info, static_cast<std::uint8_t>(sets));
        for (std::uint32_t i = 0; i < sets; ++i)
        {
            for (std::uint32_t colour = 0; colour < 4; ++colour)
            {
                // All four colour slots are written even for pairs, so a pair's third and fourth
                // colours become 0.
                game::members::kVehicleModelColours[colour].At(i).Write(info, definition->colourSets[i][colour]);
            }
        }
    }
}

void VehicleModelsManager::ApplyUpgrades() const
{
    for (const std::unique_ptr<VehicleModelDefinition>& definition : definitions_)
    {
        if (definition->modifications.empty())
        {
            continue;
        }
        const GameAddress vehicle = ModelInfoByName(definition->model);
        if (vehicle == 0)
        {
            continue;
        }
        // The j-th name is the j-th component, as far as the game's list
        // reaches; a name the game does not know leaves its place as it was.
        const std::size_t count =
            std::min<std::size_t>(definition->modifications.size(), game::members::kVehicleModelUpgradeSlots);
        for (std::uint32_t j = 0; j < count; ++j)
        {
            const std::string& name = definition->modifications[j];
            // A fresh slot for each name, starting at -1, so one lookup never sees the index left
            // by the previous one.
            const ComponentIndex index;
            const GameAddress component = ModelInfoByName(name, index.Address());
            if (component == 0)
            {
                continue;
            }
            const GameText text(name);
            // The found component's model info is given the name exactly as the definition spells
            // it, before its index is stored.
            game::functions::kSetModelInfoName.Call(component, text.Address());
            // The index is stored as an int16 in upgrade slot j of the vehicle's model info.
            game::members::kVehicleModelUpgrades.At(j).Write(vehicle, static_cast<std::int16_t>(index.Read()));
        }
    }
}
