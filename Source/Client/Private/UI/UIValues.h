#pragma once

#include "Shared/Public/String.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// The ammunition of the weapon in hand; the page gets both numbers in one call.
struct UIAmmo
{
    std::uint32_t inClip = 0;
    std::uint32_t reserve = 0; // outside the clip

    bool operator==(const UIAmmo&) const = default;
};

// The native minimap's rectangle as four numbers.
using UIRect = std::array<float, 4>;

// Every item the main web page displays, each named once:
//
//   X(Name, field, Type, initial, Encoding, resync)
//
// - Name: the page function `API.set<Name>`, the setter `CEFUI::Set<Name>`
//   and the getter `CEFUI::Get<Name>`;
// - field, Type, initial: where UIValues keeps it and the value the page
//   starts from;
// - Encoding: how the value becomes the call's arguments, a function of
//   ui_arguments (UIArguments.h);
// - resync: whether CEFUI::SetBrowser pushes it. The full push goes in the
//   order of the rows.
#define VELMORA_UI_VALUES(X)                                                                                        \
    X(HudEnabled, hudEnabled, bool, false, Boolean, true)                                                           \
    X(TablistEnabled, tablistEnabled, bool, false, Boolean, true)                                                   \
    X(SpeedometerEnabled, speedometerEnabled, bool, false, Boolean, true)                                           \
    X(SpeedometerType, speedometerType, std::uint32_t, 1, Unsigned, true)                                           \
    X(SquadListEnabled, squadListEnabled, bool, false, Boolean, true)                                               \
    X(HotkeysEnabled, hotkeysEnabled, bool, false, Boolean, true)                                                   \
    X(HotkeysList, hotkeysList, nlohmann::json, nlohmann::json::array(), Json, true)                                \
    X(DisplayMode, displayMode, std::uint32_t, 1, Unsigned, true)                                                   \
    X(LoginLoading, loginLoading, bool, true, Boolean, true)                                                        \
    X(LoginStage, loginStage, std::uint32_t, 0, Unsigned, true)                                                     \
    X(LoginError, loginError, String, String(), Text, true)                                                         \
    X(SaveLoginPassword, saveLoginPassword, bool, true, Boolean, true)                                              \
    X(PlayerId, playerId, std::uint16_t, 0, Unsigned, true)                                                         \
    X(PlayerNickname, playerNickname, std::string, std::string(), Utf8Text, true)                                   \
    X(PlayerHealth, health, float, 100.0f, Float, true)                                                             \
    X(PlayerArmour, armour, float, 0.0f, Float, true)                                                               \
    X(PlayerSatiety, satiety, float, 100.0f, Float, true)                                                           \
    X(PlayerStamina, stamina, float, 100.0f, Float, true)                                                           \
    X(PlayerMoney, money, std::int32_t, 67, Unsigned, true)                                                         \
    X(PlayerCoins, coins, std::int32_t, 42, Unsigned, true)                                                         \
    X(PlayerRUBC, rubc, std::int32_t, 0, Unsigned, true)                                                            \
    X(PlayerWantedLevel, wantedLevel, std::uint8_t, 0, Unsigned, true)                                              \
    X(PlayerSwimming, swimming, bool, false, Boolean, true)                                                         \
    X(PlayerDisease, disease, bool, false, Boolean, true)                                                           \
    X(PlayerFracture, fracture, bool, false, Boolean, true)                                                         \
    X(PlayerWeaponId, weaponId, std::uint32_t, 0, Unsigned, true)                                                   \
    X(PlayerAmmo, ammo, UIAmmo, UIAmmo(), Ammo, true)                                                               \
    X(PlayerSquad, squad, std::vector<std::string>, std::vector<std::string>(), Utf8TextList, true)                 \
    X(PlayerInCar, inCar, bool, false, Boolean, true)                                                               \
    X(PlayerCarFuel, carFuel, std::uint32_t, 0, Unsigned, true)                                                     \
    X(PlayerCarSpeed, carSpeed, std::uint32_t, 0, Unsigned, true)                                                   \
    X(PlayerCarHealth, carHealth, float, 0.0f, Float, true)                                                         \
    X(PlayerCarLocked, carLocked, bool, false, Boolean, true)                                                       \
    X(PlayerCarHasLimit, carHasLimit, bool, false, Boolean, true)                                                   \
    X(PlayerCarEngineOn, carEngineOn, bool, false, Boolean, true)                                                   \
    X(PlayerBanInfo, banInfo, String, String(), Text, true)                                                         \
    X(RecoveryLoading, recoveryLoading, bool, false, Boolean, true)                                                 \
    X(RecoveryStage, recoveryStage, std::uint32_t, 1, Unsigned, true)                                               \
    X(RecoveryError, recoveryError, String, String(), Text, true)                                                   \
    X(Page, page, std::int32_t, 0, PageName, true)                                                                  \
    X(ServerName, serverName, std::string, std::string(), Utf8Text, true)                                           \
    X(PlayerList, playerList, nlohmann::json, nlohmann::json::array(), Json, true)                                  \
    X(PlayersCount, playersCount, std::uint32_t, 0, Unsigned, true)                                                 \
    X(SignupLoading, signupLoading, bool, false, Boolean, true)                                                     \
    X(SignupError, signupError, String, String(), Text, true)                                                       \
    X(NativeMinimapRect, minimapRect, UIRect, UIRect(), Floats, false)

// Everything the main web page displays, as the native side last set it.
// Texts in std::string (the nickname, the squad, the server name) are UTF-8.
struct UIValues
{
#define VELMORA_UI_FIELD(Name, field, Type, initial, Encoding, resync) Type field = initial;
    VELMORA_UI_VALUES(VELMORA_UI_FIELD)
#undef VELMORA_UI_FIELD
};

// How a setter takes and a getter hands out a value: numbers by value,
// everything else by reference.
template <typename T>
using UIValueArgument = std::conditional_t<std::is_scalar_v<T>, T, const T&>;
