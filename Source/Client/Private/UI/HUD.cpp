/*
 * Pushes the local player's state to the page on every game update: HUD visibility first, then,
 * when a ped exists, health, armour, weapon and ammunition, swimming and stamina, and the
 * vehicle's values only while the ped sits in one. The static helpers do the arithmetic for
 * OnUpdate and Initialize; Initialize subscribes OnUpdate and sends the clamped speedometer type
 * once, and Terminate drops the subscription.
 */
#include "Client/Private/UI/HUD.h"

#include "Client/Private/Game/SA/SA.h"
#include "Client/Private/Settings.h"
#include "Client/Private/UI/CEFUI.h"
#include "Host/Public/GameDescriptors.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr std::uint32_t kFirstSpeedometerType = 1;
    constexpr std::uint32_t kLastSpeedometerType = 3;
    constexpr float kSpeedScale = 100.0f;
}

std::uint32_t HUD::ClampSpeedometerType(std::int32_t setting) noexcept
{
    // The cast comes before the clamp, so a negative setting wraps to a large unsigned value: -1
    // becomes 0xFFFFFFFF and ends at 3, while 2 stays 2.
    return std::clamp(static_cast<std::uint32_t>(setting), kFirstSpeedometerType, kLastSpeedometerType);
}

float HUD::StaminaPercent(float left, float maximum) noexcept
{
    // Example: 50 of 200 gives 25; -3 left gives 0; a maximum of 0 divides by 1, so 0.4 left gives
    // 40.
    const float most = maximum == 0.0f ? 1.0f : maximum;
    return std::max(left, 0.0f) / most * 100.0f;
}

std::uint32_t HUD::VehicleSpeed(GameAddress vehicle)
{
    const game::Vector3 speed = game::members::kPhysicalMoveSpeed.Read(vehicle);
    // Example: a move speed of (0.3, 0.4, 0) has length 0.5 and becomes 50.
    const float length = std::sqrt(speed.x * speed.x + speed.y * speed.y + speed.z * speed.z);
    return static_cast<std::uint32_t>(length * kSpeedScale);
}

void HUD::Initialize()
{
    subscriptions_.Subscribe(&HUD::OnUpdate, this);
    const std::int32_t type =
        Singleton<Settings>::Get().Read([](const Settings::Values& values) { return values.speedometerType; });
    Singleton<CEFUI>::Get().SetSpeedometerType(ClampSpeedometerType(type));
}

void HUD::Terminate()
{
    subscriptions_.UnsubscribeAll();
}

void HUD::OnUpdate(events::game::update&)
{
    namespace members = game::members;
    CEFUI& page = Singleton<CEFUI>::Get();
    // Sent before the ped check so the HUD is hidden or shown even on frames without a ped.
    page.SetHudEnabled(showHud_ && SA::IsPlaying());

    const GameAddress ped = SA::PlayerPed(0);
    if (ped == 0)
    {
        return;
    }
    page.SetPlayerHealth(members::kPedHealth.Read(ped));
    page.SetPlayerArmour(members::kPedArmour.Read(ped));

    const std::uint8_t slot = members::kPedActiveWeaponSlot.Read(ped);
    const game::WeaponSlot weapon = members::kPedWeapons.At(slot).Read(ped);
    page.SetPlayerWeaponId(weapon.type);
    // The second value is the ammunition outside the clip: 30 in the clip of 120 in total gives 30
    // and 90.
    page.SetPlayerAmmo(weapon.ammoInClip, weapon.totalAmmo - weapon.ammoInClip);

    const GameAddress intelligence = members::kPedIntelligence.Read(ped);
    const bool swimming = game::functions::kGetTaskSwim.Call(intelligence) != 0;
    page.SetPlayerSwimming(swimming);

    const GameAddress playerData = members::kPedPlayerData.Read(ped);
    // Swimming pairs breath with the maximum-breath stat, otherwise sprint energy with the
    // maximum-sprint stat, so the percentage always sets a value against its own limit.
    const float left = swimming ? members::kPlayerDataBreath.Read(playerData)
                                : members::kPlayerDataSprintEnergy.Read(playerData);
    const float maximum = game::functions::kGetStatModifier.Call(swimming ? game::data::kStatMaxBreath
                                                                          : game::data::kStatMaxSprintEnergy);
    page.SetPlayerStamina(StaminaPercent(left, maximum));

    // On foot the page keeps the vehicle's last values.
    if (const GameAddress vehicle = SA::PedVehicle(ped); vehicle != 0)
    {
        page.SetPlayerCarEngineOn((members::kVehicleFlags.Read(vehicle) & members::kVehicleEngineOnBit) != 0);
        page.SetPlayerCarSpeed(VehicleSpeed(vehicle));
        page.SetPlayerCarHealth(members::kVehicleHealth.Read(vehicle));
    }
}
