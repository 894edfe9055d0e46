/*
 * Tests of the voice_window_settings helpers that write the voice window's sliders and mute
 * toggles into both the stored Settings and the live objects the audio reads. The fixture points
 * the simulated process's local application data at a temporary folder and creates the client's
 * folder inside it. It then brings up EventsManager before Settings and tears them down in
 * reverse. Start seeds the stored volumes and mute set and loads the same values into
 * VoicePlayerSettings, so each check begins with the file and the mix agreeing.
 */
#include "Client/Private/Events/EventsManager.h"
#include "Client/Private/Settings.h"
#include "Client/Private/Voice/VoicePlayerSettings.h"
#include "Client/Private/Voice/VoiceWindowSettings.h"
#include "Host/Sim/World/Process.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace
{
    using Volumes = std::unordered_map<std::string, float>;

    // The settings over an application data folder of their own, without a
    // file, and the players' settings holding what the settings hold.
    class VoiceWindowSettingsTest : public testing::Test
    {
    protected:
        // The process is configured and the folder is made before the singletons start, so
        // Settings has an empty folder of its own.
        void SetUp() override
        {
            host::sim::ProcessConfig config;
            config.localAppData = appData_.Path();
            host::sim::Process::Current().Configure(config, {});
            std::filesystem::create_directories(appData_.Path() / "Velmora" / "gtasa");
            Singleton<EventsManager>::Initialize();
            Singleton<Settings>::Initialize();
        }

        // Terminated in the reverse of the order SetUp used.
        void TearDown() override
        {
            Singleton<Settings>::Terminate();
            Singleton<EventsManager>::Terminate();
        }

        // Writes the same volumes and mutes to both sides. Called once per case inside a loop, it
        // also undoes whatever the previous case changed.
        void Start(const Volumes& volumes, const std::set<std::string>& muted)
        {
            Singleton<Settings>::Get().Modify([&](Settings::Values& values) {
                values.playersVolumes = volumes;
                values.mutedPlayers = muted;
            });
            players_.Load({volumes.begin(), volumes.end()}, muted);
        }

        static Settings::Values Stored()
        {
            return Singleton<Settings>::Get().Snapshot();
        }

        LogCapture log_;
        TempDir appData_;
        VoicePlayerSettings players_;
    };

    // Percent goes in and a fraction is stored: 25 gives 0.25. Within 0.5 of 100, Anna's own entry
    // is erased, so after 100.4 or 99.6 she has none and reads as 1.0, while 100.6 is kept as
    // 1.006. Input is held to 0 to 200 percent, so 250 stores 2.0 and -30 stores 0.0. Boris's 1.5
    // must survive each change.
    TEST_F(VoiceWindowSettingsTest, APlayersSliderNearOneHundredTakesTheirVolumeAway)
    {
        struct Case
        {
            float percent;
            // Anna's stored volume afterwards; nothing: she has none of her own.
            std::optional<float> stored;
        };
        const Case cases[] = {
            {100.0f, std::nullopt}, {100.4f, std::nullopt}, {99.6f, std::nullopt}, {100.6f, 1.006f},
            {99.4f, 0.994f},        {0.0f, 0.0f},           {200.0f, 2.0f},        {25.0f, 0.25f},
            // Typed past the ends, held to them.
            {250.0f, 2.0f},         {-30.0f, 0.0f},
        };
        for (const Case& c : cases)
        {
            Start({{"Anna", 0.5f}, {"Boris", 1.5f}}, {});
            voice_window_settings::SetPlayerVolume(players_, "Anna", c.percent);

            const Volumes stored = Stored().playersVolumes;
            EXPECT_FLOAT_EQ(stored.at("Boris"), 1.5f) << c.percent;
            // ASSERT ends the test here, before at() would throw on a missing entry.
            ASSERT_EQ(stored.contains("Anna"), c.stored.has_value()) << c.percent;
            if (c.stored)
            {
                EXPECT_FLOAT_EQ(stored.at("Anna"), *c.stored) << c.percent;
            }
            // The mix hears what the file keeps.
            EXPECT_FLOAT_EQ(players_.Volume("Anna"), c.stored.value_or(1.0f)) << c.percent;
        }
    }

    // Each toggle adds a missing nickname to the stored set or removes one already there. Gain
    // follows: 0 when muted, 1 otherwise.
    TEST_F(VoiceWindowSettingsTest, MutingTogglesTheNicknameInTheStoredSet)
    {
        Start({}, {"Boris"});
        voice_window_settings::ToggleMuted(players_, "Anna");
        EXPECT_EQ(Stored().mutedPlayers, (std::set<std::string>{"Anna", "Boris"}));
        EXPECT_EQ(players_.Gain("Anna"), 0.0f);
        voice_window_settings::ToggleMuted(players_, "Boris");
        EXPECT_EQ(Stored().mutedPlayers, (std::set<std::string>{"Anna"}));
        EXPECT_EQ(players_.Gain("Boris"), 1.0f);
    }

    // The player's own capture and playback sliders also take percent, held to the same 0 to 200
    // range. 150 becomes 1.5 in both the atomic and the stored value, while 500 and -1 become 2.0
    // and 0.0.
    TEST_F(VoiceWindowSettingsTest, TheOwnVolumesGoToTheVoiceStateAndTheFileHeldToTheirRange)
    {
        std::atomic<float> capture{1.0f};
        std::atomic<float> playback{1.0f};
        voice_window_settings::SetCaptureVolume(capture, 150.0f);
        voice_window_settings::SetPlaybackVolume(playback, 20.0f);
        EXPECT_FLOAT_EQ(capture.load(), 1.5f);
        EXPECT_FLOAT_EQ(playback.load(), 0.2f);
        EXPECT_FLOAT_EQ(Stored().captureVolume, 1.5f);
        EXPECT_FLOAT_EQ(Stored().playbackVolume, 0.2f);

        voice_window_settings::SetCaptureVolume(capture, 500.0f);
        voice_window_settings::SetPlaybackVolume(playback, -1.0f);
        EXPECT_FLOAT_EQ(capture.load(), 2.0f);
        EXPECT_FLOAT_EQ(playback.load(), 0.0f);
        EXPECT_FLOAT_EQ(Stored().captureVolume, 2.0f);
        EXPECT_FLOAT_EQ(Stored().playbackVolume, 0.0f);
    }
}
