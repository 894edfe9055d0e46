#pragma once

#include "Client/Private/Events/EventSubscriptions.h"
#include "Client/Private/Events/Events.h"
#include "Host/Public/GameAddress.h"
#include "Shared/Public/Singleton.h"

#include <cstdint>

// Feeds the page's HUD from the local player's ped every frame: health,
// armour, weapon and ammunition, swimming, stamina, and while driving the
// vehicle's engine, speed and health. The HUD is shown exactly while the game
// is being played. Values reach the page only when they change.
class HUD
{
    friend class Singleton<HUD>;

public:
    // The speedometer style the setting asks for, as the page knows them:
    // 0 becomes 1, anything above 3 (a negative value read unsigned too) 3.
    static std::uint32_t ClampSpeedometerType(std::int32_t setting) noexcept;

    // Stamina in percent: what is left (never below 0) against the most
    // there can be (0 counts as 1).
    static float StaminaPercent(float left, float maximum) noexcept;

    // km/h as the page shows it: the move-speed vector's length × 100,
    // truncated.
    static std::uint32_t VehicleSpeed(GameAddress vehicle);

    void OnUpdate(events::game::update& event);

    // The HUD is to be shown while the game is played.
    bool IsShown() const noexcept
    {
        return showHud_;
    }

private:
    HUD() = default;
    void Initialize();
    void Terminate();

    EventSubscriptions subscriptions_;
    bool showHud_ = true;
};
