#pragma once

#include "Shared/Public/String.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Everything the main web page displays, as the native side last set it.
// The member initialisers are the values the page starts from.
struct UIValues
{
    bool hudEnabled = false;
    bool tablistEnabled = false;
    bool speedometerEnabled = false;
    std::uint32_t speedometerType = 1;
    bool squadListEnabled = false;
    bool hotkeysEnabled = false;
    nlohmann::json hotkeysList = nlohmann::json::array();
    std::uint32_t displayMode = 1;
    bool loginLoading = true;
    std::uint32_t loginStage = 0;
    String loginError;
    bool saveLoginPassword = true;
    std::int32_t page = 0;
    std::uint16_t playerId = 0;
    std::string playerNickname; // UTF-8
    float health = 100.0f;
    float armour = 0.0f;
    float satiety = 100.0f;
    float stamina = 100.0f;
    std::int32_t money = 67;
    std::int32_t coins = 42;
    std::int32_t rubc = 0;
    std::uint8_t wantedLevel = 0;
    bool swimming = false;
    bool disease = false;
    bool fracture = false;
    std::uint32_t weaponId = 0;
    std::uint32_t ammoInClip = 0;
    std::uint32_t ammoReserve = 0;
    std::vector<std::string> squad; // UTF-8 each
    bool inCar = false;
    std::uint32_t carFuel = 0;
    std::uint32_t carSpeed = 0;
    float carHealth = 0.0f;
    bool carLocked = false;
    bool carHasLimit = false;
    bool carEngineOn = false;
    String banInfo;
    bool recoveryLoading = false;
    std::uint32_t recoveryStage = 1;
    String recoveryError;
    std::string serverName; // UTF-8
    nlohmann::json playerList = nlohmann::json::array();
    std::uint32_t playersCount = 0;
    bool signupLoading = false;
    String signupError;
    std::array<float, 4> minimapRect{};
};
