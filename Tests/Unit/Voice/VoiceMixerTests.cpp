/*
 * Covers VoiceMixer, which adds each player's queued pcm into interleaved stereo output. Each
 * sample is scaled by the spatial gains from an ISpatialAudio, by the player's volume from
 * VoicePlayerSettings and by a master gain. FixedSpatialAudio returns fixed gains and records
 * every emitter it is asked about, which shows which players reached the spatial step. The last
 * case checks VoicePlayerSettings on its own: how SetVolume and ToggleMuted change the stored
 * tables and what Gain returns.
 */
#include "Client/Private/Voice/VoiceMixer.h"
#include "Client/Private/Voice/VoicePlayerSettings.h"

#include <gtest/gtest.h>

namespace
{
    // Hands out fixed gains and records the emitters it was asked about.
    class FixedSpatialAudio final : public host::audio::ISpatialAudio
    {
    public:
        float gains[2] = {0.25f, 0.75f};
        mutable std::vector<host::audio::Emitter> emitters;

        // Records the emitter and returns the two fixed gains, whatever the listener is.
        void CalculateMatrix(const host::audio::Listener&, const host::audio::Emitter& emitter,
                             float (&matrix)[2]) const override
        {
            emitters.push_back(emitter);
            matrix[0] = gains[0];
            matrix[1] = gains[1];
        }
    };

    class VoiceMixerTest : public testing::Test
    {
    protected:
        void Speak(std::uint16_t id, const std::string& nickname, std::vector<std::int16_t> samples)
        {
            players_[id].nickname = nickname;
            players_[id].pcm = std::move(samples);
        }
        std::vector<std::int16_t> Mix(std::size_t frames, float master = 2.0f)
        {
            // The output is filled with 12345 first, which shows that Mix writes every slot, with
            // 0 where nothing is heard.
            std::vector<std::int16_t> out(2 * frames, 12345);
            mixer_.Mix(out, frames, players_, {}, master, now_);
            return out;
        }

        FixedSpatialAudio spatial_;
        VoicePlayerSettings settings_;
        VoiceMixer mixer_{spatial_, settings_};
        VoicePlayers players_;
        VoiceClock::time_point now_ = VoiceClock::now();
    };

    TEST_F(VoiceMixerTest, TheFirstGainGoesRightAndTheSecondLeftScaledByMasterAndPlayer)
    {
        settings_.Load({{"Anna", 0.5f}}, {});
        Speak(3, "Anna", {1000, -2000});
        Speak(9, "Boris", {100, 100});
        // Each sample is multiplied by gain x player volume x master. Anna's 1000 x 0.75 x 0.5 x 2
        // = 750 goes in the first slot of a pair, and x 0.25 gives 250 in the second. Boris has
        // volume 1, so his 100 gives 150 and 50.
        EXPECT_EQ(Mix(2), (std::vector<std::int16_t>{750 + 150, 250 + 50, -1500 + 150, -500 + 50}));
        // A mixed player's pcm is consumed, and lastAudible is set to the mixing time.
        EXPECT_TRUE(players_[3].pcm.empty());
        EXPECT_EQ(players_[3].lastAudible, now_);
        ASSERT_EQ(spatial_.emitters.size(), 2u);
        // Each emitter is built with these fixed distance settings.
        EXPECT_EQ(spatial_.emitters[0].innerRadius, 3.0f);
        EXPECT_EQ(spatial_.emitters[0].curveDistanceScaler, 35.0f);
        EXPECT_EQ(spatial_.emitters[0].volumeCurvePoints, 4u);
    }

    TEST_F(VoiceMixerTest, MutedAndNearlySilentPlayersAreConsumedButNotHeard)
    {
        settings_.Load({{"Quiet", 0.005f}}, {"Muted"});
        Speak(1, "Muted", std::vector<std::int16_t>(4, 20000));
        Speak(2, "Quiet", std::vector<std::int16_t>(4, 20000));
        // The muted player, with gain 0, and the one at 0.005 both leave zeros, yet their pcm is
        // still consumed; the muted player is never marked audible.
        EXPECT_EQ(Mix(4), std::vector<std::int16_t>(8, 0));
        EXPECT_TRUE(players_[1].pcm.empty());
        EXPECT_TRUE(players_[2].pcm.empty());
        EXPECT_EQ(players_[1].lastAudible, VoiceClock::time_point{});

        Speak(1, "Muted", std::vector<std::int16_t>(4, 20000));
        EXPECT_EQ(Mix(4, 0.005f), std::vector<std::int16_t>(8, 0)) << "a master gain below 0.01 is silence too";
    }

    TEST_F(VoiceMixerTest, QuietSamplesBelowTheGateAreLeftOutAndLoudSumsSaturate)
    {
        // 3 gives 4.5 left and 1.5 right: below 5 on both sides. 4 gives 6 and 2.
        Speak(5, "A", {3, 4, 30000});
        Speak(6, "B", {0, 0, 30000});
        spatial_.gains[0] = 0.25f;
        spatial_.gains[1] = 0.75f;
        // The loud sample gives 30000 x 0.75 x 2 from each player, and the sum clamps to 32767.
        // The other side gets 30000 x 0.25 x 2 from each, 15000 + 15000 = 30000.
        const auto out = Mix(3);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(out[2], 6);
        EXPECT_EQ(out[3], 2);
        EXPECT_EQ(out[4], 32767);
        EXPECT_EQ(out[5], 30000);
    }

    TEST_F(VoiceMixerTest, APlayerWithFewerSamplesThanAskedWaits)
    {
        Speak(4, "A", {1000, 1000});
        // Two samples cannot fill three frames, so the player is left untouched and never reaches
        // the spatial step.
        EXPECT_EQ(Mix(3), std::vector<std::int16_t>(6, 0));
        EXPECT_EQ(players_[4].pcm.size(), 2u);
        EXPECT_TRUE(spatial_.emitters.empty());
    }

    TEST(VoicePlayerSettings, ASliderBackAt100RemovesThePlayersEntry)
    {
        VoicePlayerSettings settings;
        // SetVolume returns the resulting volume table: 1.004 counts as 100% and removes the
        // entry, while 0.994 is stored.
        EXPECT_EQ(settings.SetVolume("Anna", 1.5f), (VoicePlayerSettings::Volumes{{"Anna", 1.5f}}));
        EXPECT_EQ(settings.Gain("Anna"), 1.5f);
        EXPECT_TRUE(settings.SetVolume("Anna", 1.004f).empty());
        EXPECT_EQ(settings.Gain("Anna"), 1.0f);
        EXPECT_EQ(settings.SetVolume("Anna", 0.994f), (VoicePlayerSettings::Volumes{{"Anna", 0.994f}}));

        // Muting makes Gain 0 but keeps the stored volume, so unmuting gives 0.994 back.
        EXPECT_EQ(settings.ToggleMuted("Anna"), (VoicePlayerSettings::Muted{"Anna"}));
        EXPECT_EQ(settings.Gain("Anna"), 0.0f);
        EXPECT_TRUE(settings.ToggleMuted("Anna").empty());
        EXPECT_EQ(settings.Gain("Anna"), 0.994f);
    }
}
