/*
 * Covers TalkingPlayers, which lists, in id order with their nicknames, the players whose
 * lastAudible is less than 50 ms before the given time.
 */
#include "Client/Private/Voice/VoiceTalkers.h"

#include <gtest/gtest.h>

namespace
{
    using std::chrono::milliseconds;

    TEST(VoiceTalkers, OnlyThoseHeardWithinFiftyMillisecondsByIdWithTheirNicknames)
    {
        VoicePlayers players;
        const VoiceClock::time_point now = VoiceClock::now();
        const auto heard = [&](std::uint16_t id, const char* nickname, VoiceClock::time_point when) {
            players[id].nickname = nickname;
            players[id].lastAudible = when;
        };
        heard(999, "Last", now - milliseconds(49));
        heard(500, "Stale", now - milliseconds(50));
        heard(7, "Seven", now);
        heard(3, "Old", now - milliseconds(5000));
        // The playback thread may have been heard after the moment asked about.
        heard(0, "Zero", now + milliseconds(3));
        // Named but never heard.
        players[12].nickname = "Silent";

        // 49 ms ago counts, 50 ms does not, and a time after now counts too. At now + 60 ms even
        // Zero, 57 ms back, is out.
        EXPECT_EQ(TalkingPlayers(players, now),
                  (std::vector<VoiceTalker>{{0, "Zero"}, {7, "Seven"}, {999, "Last"}}));
        EXPECT_EQ(TalkingPlayers(players, now + milliseconds(60)), (std::vector<VoiceTalker>{}));
    }

    TEST(VoiceTalkers, APlayerNeverHeardIsNotTalkingEvenRightAfterTheClocksStart)
    {
        VoicePlayers players;
        players[1].nickname = "Never";
        // A lastAudible left at its default is 10 ms before the time asked here, yet it is still
        // not counted as talking.
        EXPECT_TRUE(TalkingPlayers(players, VoiceClock::time_point{} + milliseconds(10)).empty());
    }
}
