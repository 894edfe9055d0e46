#include "Client/Private/UI/CEFUI.h"

#include "Client/Private/UI/JsCallText.h"
#include "Client/Private/UI/NotificationTypes.h"
#include "Client/Private/UI/UIPages.h"

#include <bit>
#include <utility>

namespace
{
    // Values compare exactly. Floats compare bit for bit, so a NaN read every
    // frame counts as unchanged instead of being pushed again each time.
    template <typename T>
    bool Same(const T& stored, const T& value)
    {
        return stored == value;
    }

    bool Same(float stored, float value)
    {
        return std::bit_cast<std::uint32_t>(stored) == std::bit_cast<std::uint32_t>(value);
    }

    bool Same(const std::array<float, 4>& stored, const std::array<float, 4>& value)
    {
        for (std::size_t i = 0; i < stored.size(); ++i)
        {
            if (!Same(stored[i], value[i]))
            {
                return false;
            }
        }
        return true;
    }

    // Money and the balances are signed; the page gets their unsigned reading.
    std::uint32_t UnsignedReading(std::int32_t value)
    {
        return static_cast<std::uint32_t>(value);
    }
}

const std::array<CEFUI::Sender, 45> CEFUI::kResyncOrder = {
    &CEFUI::SendHudEnabled,        &CEFUI::SendTablistEnabled,    &CEFUI::SendSpeedometerEnabled,
    &CEFUI::SendSpeedometerType,   &CEFUI::SendSquadListEnabled,  &CEFUI::SendHotkeysEnabled,
    &CEFUI::SendHotkeysList,       &CEFUI::SendDisplayMode,       &CEFUI::SendLoginLoading,
    &CEFUI::SendLoginStage,        &CEFUI::SendLoginError,        &CEFUI::SendSaveLoginPassword,
    &CEFUI::SendPlayerId,          &CEFUI::SendPlayerNickname,    &CEFUI::SendPlayerHealth,
    &CEFUI::SendPlayerArmour,      &CEFUI::SendPlayerSatiety,     &CEFUI::SendPlayerStamina,
    &CEFUI::SendPlayerMoney,       &CEFUI::SendPlayerCoins,       &CEFUI::SendPlayerRUBC,
    &CEFUI::SendPlayerWantedLevel, &CEFUI::SendPlayerSwimming,    &CEFUI::SendPlayerDisease,
    &CEFUI::SendPlayerFracture,    &CEFUI::SendPlayerWeaponId,    &CEFUI::SendPlayerAmmo,
    &CEFUI::SendPlayerSquad,       &CEFUI::SendPlayerInCar,       &CEFUI::SendPlayerCarFuel,
    &CEFUI::SendPlayerCarSpeed,    &CEFUI::SendPlayerCarHealth,   &CEFUI::SendPlayerCarLocked,
    &CEFUI::SendPlayerCarHasLimit, &CEFUI::SendPlayerCarEngineOn, &CEFUI::SendPlayerBanInfo,
    &CEFUI::SendRecoveryLoading,   &CEFUI::SendRecoveryStage,     &CEFUI::SendRecoveryError,
    &CEFUI::SendPage,              &CEFUI::SendServerName,        &CEFUI::SendPlayerList,
    &CEFUI::SendPlayersCount,      &CEFUI::SendSignupLoading,     &CEFUI::SendSignupError,
};

void CEFUI::Initialize()
{
    // The storage outlives a Terminate; a new run starts from the page's
    // starting values again.
    std::lock_guard lock(mutex_);
    values_ = UIValues{};
}

void CEFUI::Terminate()
{
    std::shared_ptr<IBrowser> released;
    {
        std::lock_guard lock(mutex_);
        released = std::move(browser_);
    }
}

void CEFUI::SetBrowser(std::shared_ptr<IBrowser> browser)
{
    // The previous browser is let go outside the lock.
    std::shared_ptr<IBrowser> previous;
    std::lock_guard lock(mutex_);
    previous = std::exchange(browser_, std::move(browser));
    if (!browser_)
    {
        return;
    }
    for (Sender send : kResyncOrder)
    {
        (this->*send)();
    }
}

void CEFUI::AddNotification(std::int32_t type, const String& title, const String& text, std::uint32_t duration)
{
    std::lock_guard lock(mutex_);
    if (!browser_)
    {
        return;
    }
    Execute(JsCallText("API.addNotification")
                .Utf8Text(NotificationTypeName(type))
                .Text(title)
                .Text(text)
                .Unsigned(duration)
                .Finish());
}

template <typename T>
void CEFUI::Update(T& field, const T& value, Sender send)
{
    // Only the game thread writes the values, so reading them here needs no
    // lock; the lock orders the write and its push against a full push.
    if (Same(field, value))
    {
        return;
    }
    std::lock_guard lock(mutex_);
    field = value;
    if (browser_)
    {
        (this->*send)();
    }
}

void CEFUI::UpdateJson(nlohmann::json& field, const nlohmann::json& value, std::string_view function)
{
    if (field == value)
    {
        return;
    }
    // Serialised before it is stored: a value the JSON library refuses is
    // never kept, so every later full push can still be built.
    const std::string call = JsCallText(function).Json(value).Finish();
    std::lock_guard lock(mutex_);
    field = value;
    if (browser_)
    {
        Execute(call);
    }
}

void CEFUI::Execute(const std::string& call)
{
    browser_->ExecuteJavaScript(call);
}

// Setters.

void CEFUI::SetHudEnabled(bool enabled)
{
    Update(values_.hudEnabled, enabled, &CEFUI::SendHudEnabled);
}

void CEFUI::SetTablistEnabled(bool enabled)
{
    Update(values_.tablistEnabled, enabled, &CEFUI::SendTablistEnabled);
}

void CEFUI::SetSpeedometerEnabled(bool enabled)
{
    Update(values_.speedometerEnabled, enabled, &CEFUI::SendSpeedometerEnabled);
}

void CEFUI::SetSpeedometerType(std::uint32_t type)
{
    Update(values_.speedometerType, type, &CEFUI::SendSpeedometerType);
}

void CEFUI::SetSquadListEnabled(bool enabled)
{
    Update(values_.squadListEnabled, enabled, &CEFUI::SendSquadListEnabled);
}

void CEFUI::SetHotkeysEnabled(bool enabled)
{
    Update(values_.hotkeysEnabled, enabled, &CEFUI::SendHotkeysEnabled);
}

void CEFUI::SetHotkeysList(const nlohmann::json& list)
{
    UpdateJson(values_.hotkeysList, list, "API.setHotkeysList");
}

void CEFUI::SetDisplayMode(std::uint32_t mode)
{
    Update(values_.displayMode, mode, &CEFUI::SendDisplayMode);
}

void CEFUI::SetLoginLoading(bool loading)
{
    Update(values_.loginLoading, loading, &CEFUI::SendLoginLoading);
}

void CEFUI::SetLoginStage(std::uint32_t stage)
{
    Update(values_.loginStage, stage, &CEFUI::SendLoginStage);
}

void CEFUI::SetLoginError(const String& error)
{
    Update(values_.loginError, error, &CEFUI::SendLoginError);
}

void CEFUI::SetSaveLoginPassword(bool save)
{
    Update(values_.saveLoginPassword, save, &CEFUI::SendSaveLoginPassword);
}

void CEFUI::SetPlayerId(std::uint16_t id)
{
    Update(values_.playerId, id, &CEFUI::SendPlayerId);
}

void CEFUI::SetPlayerNickname(const std::string& nickname)
{
    Update(values_.playerNickname, nickname, &CEFUI::SendPlayerNickname);
}

void CEFUI::SetPlayerHealth(float health)
{
    Update(values_.health, health, &CEFUI::SendPlayerHealth);
}

void CEFUI::SetPlayerArmour(float armour)
{
    Update(values_.armour, armour, &CEFUI::SendPlayerArmour);
}

void CEFUI::SetPlayerSatiety(float satiety)
{
    Update(values_.satiety, satiety, &CEFUI::SendPlayerSatiety);
}

void CEFUI::SetPlayerStamina(float stamina)
{
    Update(values_.stamina, stamina, &CEFUI::SendPlayerStamina);
}

void CEFUI::SetPlayerMoney(std::int32_t money)
{
    Update(values_.money, money, &CEFUI::SendPlayerMoney);
}

void CEFUI::SetPlayerCoins(std::int32_t coins)
{
    Update(values_.coins, coins, &CEFUI::SendPlayerCoins);
}

void CEFUI::SetPlayerRUBC(std::int32_t rubc)
{
    Update(values_.rubc, rubc, &CEFUI::SendPlayerRUBC);
}

void CEFUI::SetPlayerWantedLevel(std::uint8_t level)
{
    Update(values_.wantedLevel, level, &CEFUI::SendPlayerWantedLevel);
}

void CEFUI::SetPlayerSwimming(bool swimming)
{
    Update(values_.swimming, swimming, &CEFUI::SendPlayerSwimming);
}

void CEFUI::SetPlayerDisease(bool disease)
{
    Update(values_.disease, disease, &CEFUI::SendPlayerDisease);
}

void CEFUI::SetPlayerFracture(bool fracture)
{
    Update(values_.fracture, fracture, &CEFUI::SendPlayerFracture);
}

void CEFUI::SetPlayerWeaponId(std::uint32_t weaponId)
{
    Update(values_.weaponId, weaponId, &CEFUI::SendPlayerWeaponId);
}

void CEFUI::SetPlayerAmmo(std::uint32_t ammoInClip, std::uint32_t ammoReserve)
{
    if (values_.ammoInClip == ammoInClip && values_.ammoReserve == ammoReserve)
    {
        return;
    }
    std::lock_guard lock(mutex_);
    values_.ammoInClip = ammoInClip;
    values_.ammoReserve = ammoReserve;
    if (browser_)
    {
        SendPlayerAmmo();
    }
}

void CEFUI::SetPlayerSquad(const std::vector<std::string>& squad)
{
    Update(values_.squad, squad, &CEFUI::SendPlayerSquad);
}

void CEFUI::SetPlayerInCar(bool inCar)
{
    Update(values_.inCar, inCar, &CEFUI::SendPlayerInCar);
}

void CEFUI::SetPlayerCarFuel(std::uint32_t fuel)
{
    Update(values_.carFuel, fuel, &CEFUI::SendPlayerCarFuel);
}

void CEFUI::SetPlayerCarSpeed(std::uint32_t speed)
{
    Update(values_.carSpeed, speed, &CEFUI::SendPlayerCarSpeed);
}

void CEFUI::SetPlayerCarHealth(float health)
{
    Update(values_.carHealth, health, &CEFUI::SendPlayerCarHealth);
}

void CEFUI::SetPlayerCarLocked(bool locked)
{
    Update(values_.carLocked, locked, &CEFUI::SendPlayerCarLocked);
}

void CEFUI::SetPlayerCarHasLimit(bool hasLimit)
{
    Update(values_.carHasLimit, hasLimit, &CEFUI::SendPlayerCarHasLimit);
}

void CEFUI::SetPlayerCarEngineOn(bool engineOn)
{
    Update(values_.carEngineOn, engineOn, &CEFUI::SendPlayerCarEngineOn);
}

void CEFUI::SetPlayerBanInfo(const String& banInfo)
{
    Update(values_.banInfo, banInfo, &CEFUI::SendPlayerBanInfo);
}

void CEFUI::SetRecoveryLoading(bool loading)
{
    Update(values_.recoveryLoading, loading, &CEFUI::SendRecoveryLoading);
}

void CEFUI::SetRecoveryStage(std::uint32_t stage)
{
    Update(values_.recoveryStage, stage, &CEFUI::SendRecoveryStage);
}

void CEFUI::SetRecoveryError(const String& error)
{
    Update(values_.recoveryError, error, &CEFUI::SendRecoveryError);
}

void CEFUI::SetPage(std::int32_t page)
{
    Update(values_.page, page, &CEFUI::SendPage);
}

void CEFUI::SetServerName(const std::string& serverName)
{
    Update(values_.serverName, serverName, &CEFUI::SendServerName);
}

void CEFUI::SetPlayerList(const nlohmann::json& list)
{
    UpdateJson(values_.playerList, list, "API.setPlayerList");
}

void CEFUI::SetPlayersCount(std::uint32_t count)
{
    Update(values_.playersCount, count, &CEFUI::SendPlayersCount);
}

void CEFUI::SetSignupLoading(bool loading)
{
    Update(values_.signupLoading, loading, &CEFUI::SendSignupLoading);
}

void CEFUI::SetSignupError(const String& error)
{
    Update(values_.signupError, error, &CEFUI::SendSignupError);
}

void CEFUI::SetNativeMinimapRect(const std::array<float, 4>& rect)
{
    Update(values_.minimapRect, rect, &CEFUI::SendNativeMinimapRect);
}

// Senders.

void CEFUI::SendHudEnabled()
{
    Execute(JsCallText("API.setHudEnabled").Boolean(values_.hudEnabled).Finish());
}

void CEFUI::SendTablistEnabled()
{
    Execute(JsCallText("API.setTablistEnabled").Boolean(values_.tablistEnabled).Finish());
}

void CEFUI::SendSpeedometerEnabled()
{
    Execute(JsCallText("API.setSpeedometerEnabled").Boolean(values_.speedometerEnabled).Finish());
}

void CEFUI::SendSpeedometerType()
{
    Execute(JsCallText("API.setSpeedometerType").Unsigned(values_.speedometerType).Finish());
}

void CEFUI::SendSquadListEnabled()
{
    Execute(JsCallText("API.setSquadListEnabled").Boolean(values_.squadListEnabled).Finish());
}

void CEFUI::SendHotkeysEnabled()
{
    Execute(JsCallText("API.setHotkeysEnabled").Boolean(values_.hotkeysEnabled).Finish());
}

void CEFUI::SendHotkeysList()
{
    Execute(JsCallText("API.setHotkeysList").Json(values_.hotkeysList).Finish());
}

void CEFUI::SendDisplayMode()
{
    Execute(JsCallText("API.setDisplayMode").Unsigned(values_.displayMode).Finish());
}

void CEFUI::SendLoginLoading()
{
    Execute(JsCallText("API.setLoginLoading").Boolean(values_.loginLoading).Finish());
}

void CEFUI::SendLoginStage()
{
    Execute(JsCallText("API.setLoginStage").Unsigned(values_.loginStage).Finish());
}

void CEFUI::SendLoginError()
{
    Execute(JsCallText("API.setLoginError").Text(values_.loginError).Finish());
}

void CEFUI::SendSaveLoginPassword()
{
    Execute(JsCallText("API.setSaveLoginPassword").Boolean(values_.saveLoginPassword).Finish());
}

void CEFUI::SendPlayerId()
{
    Execute(JsCallText("API.setPlayerId").Unsigned(values_.playerId).Finish());
}

void CEFUI::SendPlayerNickname()
{
    Execute(JsCallText("API.setPlayerNickname").Utf8Text(values_.playerNickname).Finish());
}

void CEFUI::SendPlayerHealth()
{
    Execute(JsCallText("API.setPlayerHealth").Float(values_.health).Finish());
}

void CEFUI::SendPlayerArmour()
{
    Execute(JsCallText("API.setPlayerArmour").Float(values_.armour).Finish());
}

void CEFUI::SendPlayerSatiety()
{
    Execute(JsCallText("API.setPlayerSatiety").Float(values_.satiety).Finish());
}

void CEFUI::SendPlayerStamina()
{
    Execute(JsCallText("API.setPlayerStamina").Float(values_.stamina).Finish());
}

void CEFUI::SendPlayerMoney()
{
    Execute(JsCallText("API.setPlayerMoney").Unsigned(UnsignedReading(values_.money)).Finish());
}

void CEFUI::SendPlayerCoins()
{
    Execute(JsCallText("API.setPlayerCoins").Unsigned(UnsignedReading(values_.coins)).Finish());
}

void CEFUI::SendPlayerRUBC()
{
    Execute(JsCallText("API.setPlayerRUBC").Unsigned(UnsignedReading(values_.rubc)).Finish());
}

void CEFUI::SendPlayerWantedLevel()
{
    Execute(JsCallText("API.setPlayerWantedLevel").Unsigned(values_.wantedLevel).Finish());
}

void CEFUI::SendPlayerSwimming()
{
    Execute(JsCallText("API.setPlayerSwimming").Boolean(values_.swimming).Finish());
}

void CEFUI::SendPlayerDisease()
{
    Execute(JsCallText("API.setPlayerDisease").Boolean(values_.disease).Finish());
}

void CEFUI::SendPlayerFracture()
{
    Execute(JsCallText("API.setPlayerFracture").Boolean(values_.fracture).Finish());
}

void CEFUI::SendPlayerWeaponId()
{
    Execute(JsCallText("API.setPlayerWeaponId").Unsigned(values_.weaponId).Finish());
}

void CEFUI::SendPlayerAmmo()
{
    Execute(JsCallText("API.setPlayerAmmo").Unsigned(values_.ammoInClip).Unsigned(values_.ammoReserve).Finish());
}

void CEFUI::SendPlayerSquad()
{
    Execute(JsCallText("API.setPlayerSquad").Utf8TextList(values_.squad).Finish());
}

void CEFUI::SendPlayerInCar()
{
    Execute(JsCallText("API.setPlayerInCar").Boolean(values_.inCar).Finish());
}

void CEFUI::SendPlayerCarFuel()
{
    Execute(JsCallText("API.setPlayerCarFuel").Unsigned(values_.carFuel).Finish());
}

void CEFUI::SendPlayerCarSpeed()
{
    Execute(JsCallText("API.setPlayerCarSpeed").Unsigned(values_.carSpeed).Finish());
}

void CEFUI::SendPlayerCarHealth()
{
    Execute(JsCallText("API.setPlayerCarHealth").Float(values_.carHealth).Finish());
}

void CEFUI::SendPlayerCarLocked()
{
    Execute(JsCallText("API.setPlayerCarLocked").Boolean(values_.carLocked).Finish());
}

void CEFUI::SendPlayerCarHasLimit()
{
    Execute(JsCallText("API.setPlayerCarHasLimit").Boolean(values_.carHasLimit).Finish());
}

void CEFUI::SendPlayerCarEngineOn()
{
    Execute(JsCallText("API.setPlayerCarEngineOn").Boolean(values_.carEngineOn).Finish());
}

void CEFUI::SendPlayerBanInfo()
{
    Execute(JsCallText("API.setPlayerBanInfo").Text(values_.banInfo).Finish());
}

void CEFUI::SendRecoveryLoading()
{
    Execute(JsCallText("API.setRecoveryLoading").Boolean(values_.recoveryLoading).Finish());
}

void CEFUI::SendRecoveryStage()
{
    Execute(JsCallText("API.setRecoveryStage").Unsigned(values_.recoveryStage).Finish());
}

void CEFUI::SendRecoveryError()
{
    Execute(JsCallText("API.setRecoveryError").Text(values_.recoveryError).Finish());
}

void CEFUI::SendPage()
{
    Execute(JsCallText("API.setPage").Utf8Text(PageName(values_.page)).Finish());
}

void CEFUI::SendServerName()
{
    Execute(JsCallText("API.setServerName").Utf8Text(values_.serverName).Finish());
}

void CEFUI::SendPlayerList()
{
    Execute(JsCallText("API.setPlayerList").Json(values_.playerList).Finish());
}

void CEFUI::SendPlayersCount()
{
    Execute(JsCallText("API.setPlayersCount").Unsigned(values_.playersCount).Finish());
}

void CEFUI::SendSignupLoading()
{
    Execute(JsCallText("API.setSignupLoading").Boolean(values_.signupLoading).Finish());
}

void CEFUI::SendSignupError()
{
    Execute(JsCallText("API.setSignupError").Text(values_.signupError).Finish());
}

void CEFUI::SendNativeMinimapRect()
{
    const std::array<float, 4>& rect = values_.minimapRect;
    Execute(JsCallText("API.setNativeMinimapRect")
                .Float(rect[0])
                .Float(rect[1])
                .Float(rect[2])
                .Float(rect[3])
                .Finish());
}
