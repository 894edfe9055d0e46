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
    // The member `key` taken into `field` if the document has it with the
    // right JSON type; otherwise the warning, and the field keeps its value.
    template <typename Kind>
    void Take(const nlohmann::json& document, const char* key, typename Kind::Type& field)
    {
        if (!document.is_object() || !document.contains(key))
        {
            LOG_WARNING("No {} in the settings file", key);
            return;
        }
        const nlohmann::json& value = document[key];
        if (!Kind::Accepts(value))
        {
            LOG_WARNING("{} in settings file is not {}", key, Kind::kDescription);
            return;
        }
        Kind::Take(key, value, field);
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
#define VELMORA_SETTINGS_TAKE(Key, field, Kind, initial) Take<settings_kinds::Kind>(document, #Key, loaded.field);
    VELMORA_SETTINGS_KEYS(VELMORA_SETTINGS_TAKE)
#undef VELMORA_SETTINGS_TAKE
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
#define VELMORA_SETTINGS_WRITE(Key, field, Kind, initial) document[#Key] = settings_kinds::Kind::Write(values_.field);
    VELMORA_SETTINGS_KEYS(VELMORA_SETTINGS_WRITE)
#undef VELMORA_SETTINGS_WRITE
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
