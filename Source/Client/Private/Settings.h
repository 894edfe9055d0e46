#pragma once

#include "Client/Private/Events/EventSubscriptionToken.h"
#include "Client/Private/Events/Events.h"
#include "Client/Private/SettingsKeys.h"
#include "Shared/Public/Singleton.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

// The player's preferences, loaded once from settings.json and written back on
// the frame after any change.
class Settings
{
    friend class Singleton<Settings>;

public:
    // One field per member of the file, with its default (VELMORA_SETTINGS_KEYS).
    struct Values
    {
#define VELMORA_SETTINGS_FIELD(Key, field, Kind, initial) settings_kinds::Kind::Type field = initial;
        VELMORA_SETTINGS_KEYS(VELMORA_SETTINGS_FIELD)
#undef VELMORA_SETTINGS_FIELD

        bool operator==(const Values&) const = default;
    };

    // Runs `reader` with the values while holding the lock shared.
    template <typename Reader>
    auto Read(Reader&& reader) const
    {
        std::shared_lock lock(mutex_);
        return reader(static_cast<const Values&>(values_));
    }

    // Runs `change` with the values while holding the lock exclusively and
    // marks the settings for saving on the next frame.
    template <typename Change>
    void Modify(Change&& change)
    {
        std::unique_lock lock(mutex_);
        change(values_);
        dirty_ = true;
    }

    Values Snapshot() const;

    // The file as a save would write it.
    std::string Serialize() const;

    const std::filesystem::path& FilePath() const noexcept
    {
        return path_;
    }

private:
    Settings() = default;
    void Initialize();
    void Terminate();

    void Load();
    void ApplyDocument(const nlohmann::json& document);
    void OnUpdate(events::game::update& event);
    void Save();
    std::string SerializeLocked() const;

    Values values_;
    std::vector<EventSubscriptionToken> tokens_;
    bool dirty_ = false;
    mutable std::shared_mutex mutex_;
    std::filesystem::path path_;
};
