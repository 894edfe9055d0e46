#pragma once

#include "Client/Private/CEF/IBrowser.h"
#include "Client/Private/UI/UIValues.h"
#include "Shared/Public/Singleton.h"
#include "Shared/Public/String.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The only way native code changes what the main web page shows. It keeps the
// last value of every item the page displays and calls the page's
// `API.setX(...)` when a value changes; when the page reports ready it gets
// the browser and pushes every value once, so the page always starts from the
// native state.
//
// Setters belong to the game thread: each compares the new value with the
// stored one (floats bit for bit, texts and JSON by value), stores it and
// calls the page only if it differs. With no browser attached they only
// store. SetBrowser may come from the engine's UI thread; storing a changed
// value, pushing it and the full push of SetBrowser are serialised by one
// mutex, so the page never receives an older value after a newer one. An
// unchanged value costs one comparison and takes no lock.
class CEFUI
{
    friend class Singleton<CEFUI>;

public:
    // Stores `browser` (releasing the previous one) and pushes all 45 values
    // in the fixed resync order. An empty pointer only detaches.
    void SetBrowser(std::shared_ptr<IBrowser> browser);

    // `API.addNotification`: type 0 "success", 1 "error", anything else
    // "info"; nothing is stored, so a notification without a browser is lost.
    void AddNotification(std::int32_t type, const String& title, const String& text, std::uint32_t duration);

    void SetHudEnabled(bool enabled);
    void SetTablistEnabled(bool enabled);
    void SetSpeedometerEnabled(bool enabled);
    void SetSpeedometerType(std::uint32_t type);
    void SetSquadListEnabled(bool enabled);
    void SetHotkeysEnabled(bool enabled);
    // Throws the JSON library's type_error for invalid UTF-8 and then keeps
    // the previous list.
    void SetHotkeysList(const nlohmann::json& list);
    void SetDisplayMode(std::uint32_t mode);
    void SetLoginLoading(bool loading);
    void SetLoginStage(std::uint32_t stage);
    void SetLoginError(const String& error);
    void SetSaveLoginPassword(bool save);
    void SetPlayerId(std::uint16_t id);
    void SetPlayerNickname(const std::string& nickname);
    void SetPlayerHealth(float health);
    void SetPlayerArmour(float armour);
    void SetPlayerSatiety(float satiety);
    void SetPlayerStamina(float stamina);
    void SetPlayerMoney(std::int32_t money);
    void SetPlayerCoins(std::int32_t coins);
    void SetPlayerRUBC(std::int32_t rubc);
    void SetPlayerWantedLevel(std::uint8_t level);
    void SetPlayerSwimming(bool swimming);
    void SetPlayerDisease(bool disease);
    void SetPlayerFracture(bool fracture);
    void SetPlayerWeaponId(std::uint32_t weaponId);
    // One call with both numbers when either changed.
    void SetPlayerAmmo(std::uint32_t ammoInClip, std::uint32_t ammoReserve);
    void SetPlayerSquad(const std::vector<std::string>& squad);
    void SetPlayerInCar(bool inCar);
    void SetPlayerCarFuel(std::uint32_t fuel);
    void SetPlayerCarSpeed(std::uint32_t speed);
    void SetPlayerCarHealth(float health);
    void SetPlayerCarLocked(bool locked);
    void SetPlayerCarHasLimit(bool hasLimit);
    void SetPlayerCarEngineOn(bool engineOn);
    void SetPlayerBanInfo(const String& banInfo);
    void SetRecoveryLoading(bool loading);
    void SetRecoveryStage(std::uint32_t stage);
    void SetRecoveryError(const String& error);
    // Sent as the page's name of the number (see PageName).
    void SetPage(std::int32_t page);
    void SetServerName(const std::string& serverName);
    // Throws the JSON library's type_error for invalid UTF-8 and then keeps
    // the previous list.
    void SetPlayerList(const nlohmann::json& list);
    void SetPlayersCount(std::uint32_t count);
    void SetSignupLoading(bool loading);
    void SetSignupError(const String& error);
    // Not part of the full push of SetBrowser.
    void SetNativeMinimapRect(const std::array<float, 4>& rect);

    // The stored values, for readers outside the page (they read without a
    // lock, so a value being written at the same moment may be read old).
    const UIValues& Values() const noexcept
    {
        return values_;
    }

private:
    using Sender = void (CEFUI::*)();

    CEFUI() = default;

    // Every value goes back to the one the page starts from.
    void Initialize();
    // Releases the browser.
    void Terminate();

    template <typename T>
    void Update(T& field, const T& value, Sender send);
    void UpdateJson(nlohmann::json& field, const nlohmann::json& value, std::string_view function);
    // Runs a call in the attached browser; mutex_ is held and a browser is
    // attached.
    void Execute(const std::string& call);

    // One sender per page function, each pushing its stored value(s)
    // unconditionally. Called with mutex_ held and a browser attached.
    void SendHudEnabled();
    void SendTablistEnabled();
    void SendSpeedometerEnabled();
    void SendSpeedometerType();
    void SendSquadListEnabled();
    void SendHotkeysEnabled();
    void SendHotkeysList();
    void SendDisplayMode();
    void SendLoginLoading();
    void SendLoginStage();
    void SendLoginError();
    void SendSaveLoginPassword();
    void SendPlayerId();
    void SendPlayerNickname();
    void SendPlayerHealth();
    void SendPlayerArmour();
    void SendPlayerSatiety();
    void SendPlayerStamina();
    void SendPlayerMoney();
    void SendPlayerCoins();
    void SendPlayerRUBC();
    void SendPlayerWantedLevel();
    void SendPlayerSwimming();
    void SendPlayerDisease();
    void SendPlayerFracture();
    void SendPlayerWeaponId();
    void SendPlayerAmmo();
    void SendPlayerSquad();
    void SendPlayerInCar();
    void SendPlayerCarFuel();
    void SendPlayerCarSpeed();
    void SendPlayerCarHealth();
    void SendPlayerCarLocked();
    void SendPlayerCarHasLimit();
    void SendPlayerCarEngineOn();
    void SendPlayerBanInfo();
    void SendRecoveryLoading();
    void SendRecoveryStage();
    void SendRecoveryError();
    void SendPage();
    void SendServerName();
    void SendPlayerList();
    void SendPlayersCount();
    void SendSignupLoading();
    void SendSignupError();
    void SendNativeMinimapRect();

    // The full push of SetBrowser, in this order.
    static const std::array<Sender, 45> kResyncOrder;

    std::mutex mutex_;
    std::shared_ptr<IBrowser> browser_;
    UIValues values_;
};
