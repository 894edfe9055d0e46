#pragma once

#include "Client/Private/Events/EventSubscriptions.h"
#include "Client/Private/Events/Events.h"
#include "Host/Public/GameAddress.h"
#include "Shared/Public/Singleton.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

// The hotkeys panel of the page: which keys do what right now (the voice key
// from the settings, the vehicle keys only near or in a car), rebuilt every
// frame and sent when it changed, and whether the panel is shown.
class HotkeysUI
{
    friend class Singleton<HotkeysUI>;

public:
    struct Entry
    {
        std::string button;      // UTF-8
        std::string description; // UTF-8

        bool operator==(const Entry&) const = default;
    };

    // How near a vehicle must be for its door key to be offered.
    static constexpr float kVehicleReach = 2.5f;

    // Pushes the setting that shows or hides the panel.
    void RefreshHotkeysEnabled();

    void OnUpdate(events::game::update& event);

    // The list as the page gets it: [{"button": ..., "description": ...}].
    static nlohmann::json ToJson(const std::vector<Entry>& entries);

private:
    HotkeysUI() = default;
    void Initialize();
    void Terminate();

    // Whether the local player sits in a vehicle or stands by one.
    static bool IsAtVehicle(GameAddress ped, bool inVehicle);

    EventSubscriptions subscriptions_;
    std::vector<Entry> shownList_;
    std::vector<Entry> workList_;
};
