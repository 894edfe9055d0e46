#pragma once

#include "Client/Private/Voice/VoiceClock.h"
#include "Client/Private/Voice/VoicePlayers.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Someone heard in the speakers just now.
struct VoiceTalker
{
    std::uint16_t id = 0;
    std::string nickname;

    bool operator==(const VoiceTalker&) const = default;
};

// How recently a player must have been heard to count as talking.
inline constexpr std::chrono::milliseconds kTalkingWindow{50};

// The players whose sound reached the speakers less than kTalkingWindow
// before `now`, by id. A player never heard is not among them.
std::vector<VoiceTalker> TalkingPlayers(const VoicePlayers& players, VoiceClock::time_point now);
