#include "Client/Private/Settings.h"

#include "Client/Private/Events/EventsManager.h"
#include "Client/Private/Paths.h"
#include "Host/Public/Files.h"
#include "Shared/Public/Logger.h"

#include <nlohmann/json.hpp>

#include <string>
#include <system_error>

namespace
{
    enum class Kind
    {
        Boolean,
        Integer,
        Float,
    };

    bool HasKind(const nlohmann::json& value, Kind kind)
    {
        switch (kind)
        {
        case Kind::Boolean:
            return value.is_boolean();
        case Kind::Integer:
            return value.is_number_integer();
        case Kind::Float:
            return value.is_number_float();
        }
        return false;
    }

    const char* KindName(Kind kind)
    {
        switch (kind)
        {
        case Kind::Boolean:
            return "a boolean";
        case Kind::Integer:
            return "an integer";
        case Kind::Float:
            return "a float";
        }
        return "";
    }

    // The member `key` of the document if it is there with the right type;
    // otherwise the warning and null.
    const nlohmann::json* Member(const nlohmann::json& document, const char* key, Kind kind)
    {
        if (!document.is_object() || !document.contains(key))
        {
            LOG_WARNING("No {} in the settings file", key);
            return nullptr;
        }
        const nlohmann::json& value = document[key];
        if (!HasKind(value, kind))
        {
            LOG_WARNING("{} in settings file is not {}", key, KindName(kind));
            return nullptr;
        }
        return &value;
    }

    template <typename T>
    void Take(const nlohmann::json& document, const char* key, Kind kind, T& field)
    {
        if (const nlohmann::json* value = Member(document, key, kind))
        {
            field = value->get<T>();
        }
    }
}

void Settings::Initialize()
{
    {
        std::unique_lock lock(mutex_);
        values_ = Values{};
        dirty_ = false;
    }
    tokens_.push_back(Singleton<EventsManager>::Get().Subscribe(&Settings::OnUpdate, this, 0));
    path_ = Paths::GetAppDataDirectory() / "settings.json";
    Load();
}

void Settings::Terminate()
{
    // A pending change is not written at shutdown; the frame handler goes so
    // that nothing reaches a terminated Settings.
    for (EventSubscriptionToken token : tokens_)
    {
        Singleton<EventsManager>::Get().Unsubscribe(token);
    }
    tokens_.clear();
}

void Settings::Load()
{
    std::error_code error;
    const bool exists = std::filesystem::exists(path_, error);
    if (error)
    {
        throw std::filesystem::filesystem_error("exists", path_, error);
    }
    if (!exists)
    {
        LOG_INFO("Settings files does not exist");
        return;
    }
    std::string content;
    try
    {
        content = host::files::ReadFileContent(path_);
    }
    catch (const host::files::ReadError& e)
    {
        if (e.Failure() == host::files::ReadFailure::Open)
        {
            LOG_ERROR("Failed to open settings file");
        }
        else
        {
            // Opened but not read to the end: as unreadable as a file that
            // ends early.
            LOG_ERROR("Failed to parse settings file: {}", e.what());
        }
        return;
    }
    try
    {
        const nlohmann::json document = nlohmann::json::parse(content);
        std::unique_lock lock(mutex_);
        ApplyDocument(document);
    }
    catch (const std::exception& e)
    {
        LOG_ERROR("Failed to parse settings file: {}", e.what());
    }
}

void Settings::ApplyDocument(const nlohmann::json& document)
{
    // Values are taken one by one into a copy, so that a value that fails to
    // read leaves every default in place.
    Values loaded = values_;
    Take(document, "Ge_LockHotkeyEnabled", Kind::Boolean, loaded.lockHotkeyEnabled);
    Take(document, "Ge_InventoryHotkeyEnabled", Kind::Boolean, loaded.inventoryHotkeyEnabled);
    Take(document, "Ui_SpeedometerType", Kind::Integer, loaded.speedometerType);
    Take(document, "Ui_ShowHotKeys", Kind::Boolean, loaded.showHotkeys);
    Take(document, "Vc_CaptureVolume", Kind::Float, loaded.captureVolume);
    Take(document, "Vc_PlaybackVolume", Kind::Float, loaded.playbackVolume);
    Take(document, "Vc_Hotkey", Kind::Integer, loaded.voiceHotkey);
    Take(document, "Vc_IconPosX", Kind::Float, loaded.iconX);
    Take(document, "Vc_IconPosY", Kind::Float, loaded.iconY);

    if (!document.is_object() || !document.contains("Vc_PlayersVolumes"))
    {
        LOG_WARNING("No Vc_PlayersVolumes in the settings file");
    }
    else if (const nlohmann::json& volumes = document["Vc_PlayersVolumes"]; !volumes.is_object())
    {
        LOG_WARNING("Vc_PlayersVolumes in settings file is not an object");
    }
    else
    {
        for (const auto& [name, volume] : volumes.items())
        {
            if (!volume.is_number_float())
            {
                LOG_WARNING("Vc_PlayersVolumes[{:?}] in settings file is not a float", name);
            }
            else if (const double value = volume.get<double>(); value < 0.0 || value > 2.0)
            {
                LOG_WARNING("Vc_PlayersVolumes[{:?}] in settings file must be in range: [0.0f, 2.0f]", name);
            }
            else
            {
                loaded.playersVolumes[name] = static_cast<float>(value);
            }
        }
    }

    if (!document.is_object() || !document.contains("Vc_MutedPlayers"))
    {
        LOG_WARNING("No Vc_MutedPlayers in the settings file");
    }
    else if (const nlohmann::json& muted = document["Vc_MutedPlayers"]; !muted.is_array())
    {
        LOG_WARNING("Vc_MutedPlayers in settings file is not an array");
    }
    else
    {
        for (std::size_t i = 0; i < muted.size(); ++i)
        {
            if (muted[i].is_string())
            {
                loaded.mutedPlayers.insert(muted[i].get<std::string>());
            }
            else
            {
                LOG_WARNING("Vc_MutedPlayers[{}] in settings file is not a string", i);
            }
        }
    }
    values_ = std::move(loaded);
}

void Settings::OnUpdate(events::game::update&)
{
    {
        std::unique_lock lock(mutex_);
        if (!dirty_)
        {
            return;
        }
        dirty_ = false;
    }
    Save();
}

Settings::Values Settings::Snapshot() const
{
    std::shared_lock lock(mutex_);
    return values_;
}

std::string Settings::Serialize() const
{
    std::shared_lock lock(mutex_);
    return SerializeLocked();
}

std::string Settings::SerializeLocked() const
{
    // nlohmann's object keeps its members in ascending byte order of the names.
    nlohmann::json document = nlohmann::json::object();
    document["Ge_LockHotkeyEnabled"] = values_.lockHotkeyEnabled;
    document["Ge_InventoryHotkeyEnabled"] = values_.inventoryHotkeyEnabled;
    document["Ui_SpeedometerType"] = values_.speedometerType;
    document["Ui_ShowHotKeys"] = values_.showHotkeys;
    document["Vc_CaptureVolume"] = static_cast<double>(values_.captureVolume);
    document["Vc_PlaybackVolume"] = static_cast<double>(values_.playbackVolume);
    document["Vc_Hotkey"] = values_.voiceHotkey;
    document["Vc_IconPosX"] = static_cast<double>(values_.iconX);
    document["Vc_IconPosY"] = static_cast<double>(values_.iconY);
    nlohmann::json volumes = nlohmann::json::object();
    for (const auto& [name, volume] : values_.playersVolumes)
    {
        volumes[name] = static_cast<double>(volume);
    }
    document["Vc_PlayersVolumes"] = volumes;
    document["Vc_MutedPlayers"] = nlohmann::json(values_.mutedPlayers);
    return document.dump(2);
}

void Settings::Save()
{
    std::shared_lock lock(mutex_);
    try
    {
        host::files::ReplaceFileContent(path_, SerializeLocked());
    }
    catch (const host::files::WriteError& e)
    {
        if (e.Failure() == host::files::WriteFailure::Open)
        {
            LOG_ERROR("Failed to save settings: failed to open file");
        }
        else
        {
            LOG_ERROR("Failed to save settings: {}", e.what());
        }
    }
    catch (const std::exception& e)
    {
        LOG_ERROR("Failed to save settings: {}", e.what());
    }
}
