/*
 * Walks every slot in id order, locking each in turn. It keeps the players whose lastAudible, set
 * by the mixer, is not the default value and lies less than kTalkingWindow before `now`.
 */
#include "Client/Private/Voice/VoiceTalkers.h"

#include <mutex>

std::vector<VoiceTalker> TalkingPlayers(const VoicePlayers& players, VoiceClock::time_point now)
{
    std::vector<VoiceTalker> talkers;
    for (std::uint16_t id = 0; id < VoicePlayers::kCount; ++id)
    {
        const VoicePlayerSlot& slot = players[id];
        std::lock_guard lock(slot.mutex);
        if (slot.lastAudible != VoiceClock::time_point{} && now - slot.lastAudible < kTalkingWindow)
        {
            talkers.push_back(VoiceTalker{id, slot.nickname});
        }
    }
    return talkers;
}
