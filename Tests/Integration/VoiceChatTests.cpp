// Voice chat in the simulated game against the reference voice server: the
// session's life with what the server sends and fails to send, the gates of
// capture and playback, another player heard from where he stands, and the
// devices that do not start.
#include "Support/SimRun.h"
#include "Support/WavAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace
{
    using nlohmann::json;

    // Drives scripted voice-chat scenarios through SimRun and checks the trace they leave:
    // voice_state transitions, and voice_datagram records tagged with direction, message number
    // (the constants here) and sequence. It also checks log lines and a recording of the speakers.
    // Each scenario starts with Join(), then adds steps that make the reference voice server send
    // crafted messages, let time pass, hold push-to-talk, open the menu or make a bot speak at a
    // position. Split() cuts the trace at a chosen record type so counts can be taken per session
    // or per menu phase, and Listen() reduces speakers.wav to level and pitch per ear.
    constexpr int kVoice = 1;
    constexpr int kKeepalive = 2;
    constexpr int kAuthentication = 3;
    constexpr int kKeepaliveAnswer = 4;
    constexpr int kBot = 7;

    // Each scenario step is a one-key object naming the kind of step and holding its argument.
    json Step(const std::string& kind, json value)
    {
        return {{kind, std::move(value)}};
    }

    json Sends(json message)
    {
        return Step("voice_server_sends", std::move(message));
    }

    // The net game starts and the session has time to authenticate.
    std::vector<json> Join()
    {
        return {Step("net_game", true), Step("play_ms", 800)};
    }

    // The "audio" key is left out entirely when null. Passing json::object() adds it empty, which
    // the bot scenarios use so that speakers.wav exists for Listen().
    json Scenario(const std::vector<json>& steps, json voiceServer = json::object(), json audio = nullptr)
    {
        json scenario = {{"voice_server", std::move(voiceServer)}, {"steps", steps}};
        if (!audio.is_null())
        {
            scenario["audio"] = std::move(audio);
        }
        return scenario;
    }

    std::vector<std::pair<int, int>> States(const SimRun& run)
    {
        std::vector<std::pair<int, int>> states;
        for (const json& record : run.Records("voice_state"))
        {
            // Each pair is one transition's from and to state, in trace order.
            states.emplace_back(record["from"].get<int>(), record["to"].get<int>());
        }
        return states;
    }

    // The trace cut at each record of type `at`: what came before the first,
    // between the first and the second, and so on.
    std::vector<std::vector<json>> Split(const SimRun& run, const std::string& at)
    {
        // Starts with one part so records before the first cut have a place. Each record of type
        // `at` opens a new part and is itself dropped, so n cuts give n + 1 parts.
        std::vector<std::vector<json>> parts(1);
        for (const json& record : run.Result().trace)
        {
            if (record.value("type", "") == at)
            {
                parts.emplace_back();
            }
            else
            {
                parts.back().push_back(record);
            }
        }
        return parts;
    }

    std::vector<json> Datagrams(const std::vector<json>& records, const std::string& direction, int message)
    {
        std::vector<json> found;
        std::copy_if(records.begin(), records.end(), std::back_inserter(found), [&](const json& record) {
            // Keeps records in their trace order. The same filter serves whole runs and single
            // parts from Split.
            return record["type"] == "voice_datagram" && record["direction"] == direction && record["message"] == message;
        });
        return found;
    }

    std::vector<json> Datagrams(const SimRun& run, const std::string& direction, int message)
    {
        return Datagrams(run.Result().trace, direction, message);
    }

    TEST(VoiceChatScenario, ForgedDatagramsRepeatedResultsAndOutOfRangeVoiceChangeNothing)
    {
        std::vector<json> steps = Join();
        steps.insert(steps.end(), {
                                      Sends({{"message", "forged"}}),
                                      Sends({{"message", "auth_result"}, {"result", 0}}),
                                      Sends({{"message", "auth_result"}, {"result", 1}}),
                                      Sends({{"message", "voice"}, {"player", 3}, {"frame", 1}, {"length", 469}}),
                                      Sends({{"message", "voice"}, {"player", 1000}, {"frame", 1}, {"length", 20}}),
                                      Sends({{"message", "voice"}, {"player", 999}, {"frame", 1}, {"length", 468}}),
                                      Step("play_ms", 300),
                                  });
        const SimRun run(Scenario(steps));
        ASSERT_EQ(run.ExitCode(), 0);
        // Exactly three transitions: none of the forged or repeated messages moved the session
        // back or on again.
        EXPECT_EQ(States(run), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}}));

        // The session opened with the request, the first datagram of the key.
        const std::vector<json> requests = Datagrams(run, "sent", kAuthentication);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0]["sequence"], 1);
        EXPECT_TRUE(run.HasLog("Voice authentication success"));
        EXPECT_FALSE(run.HasLog("Voice authentication failed"));

        // In the order the server sent them (loopback keeps it).
        std::vector<std::string> taken;
        for (const json& record : run.Records("voice_datagram"))
        {
            if (record["direction"] == "received" && record["message"] != kKeepaliveAnswer)
            {
                // A received record without "dropped" counts as taken.
                taken.push_back(record.value("dropped", "taken"));
            }
        }
        // The first "taken" is the server's own authentication answer, followed by the six crafted
        // messages in order. Length 469 is refused while 468 is taken, and player 1000 is refused
        // while 999 is taken, so 468 and 999 are the largest values accepted.
        EXPECT_EQ(taken, (std::vector<std::string>{"taken", "unauthentic", "ignored", "ignored", "out_of_range",
                                                   "out_of_range", "taken"}));
        // The key and the token (64 and 32 hexadecimal digits as the game
        // server hands them over) reach neither the log nor voice's records.
        const std::regex secret("[0-9A-Fa-f]{32}");
        for (const std::string& line : run.LogTexts())
        {
            EXPECT_FALSE(std::regex_search(line, secret)) << line;
        }
        for (const std::string type : {"voice_datagram", "voice_state", "voice_request", "voice_server_event"})
        {
            for (const json& record : run.Records(type))
            {
                EXPECT_FALSE(std::regex_search(record.dump(), secret)) << record.dump();
            }
        }
    }

    TEST(VoiceChatScenario, UnansweredKeepalivesEndTheSessionAndTheNextOneCountsFromOne)
    {
        std::vector<json> steps = Join();
        // A second with nothing said, six keepalives 200 ms apart, then the
        // five seconds before the next request and its authentication.
        steps.push_back(Step("play_ms", 9000));
        // The server stays silent to keepalives but still authenticates, so the second session
        // reaches state 3 again.
        const SimRun run(Scenario(steps, {{"answer_keepalives", false}}));
        ASSERT_EQ(run.ExitCode(), 0);
        std::vector<std::pair<int, int>> states = States(run);
        // The second session may end the same way before the run does.
        ASSERT_GE(states.size(), 7u);
        // Only the first seven transitions are compared: the whole first session, its drop to 0,
        // and the second session reaching 3.
        states.resize(7);
        EXPECT_EQ(states, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 1}, {1, 2}, {2, 3}}));
        EXPECT_TRUE(run.HasLog("Lost connection to the voice server (>5 keepalives missed)"));

        // Two requests give three parts: before the first request, the first session, and the
        // second session. sessions[1] holds all of the first session's traffic.
        const std::vector<std::vector<json>> sessions = Split(run, "voice_request");
        ASSERT_EQ(sessions.size(), 3u);
        const std::vector<json> keepalives = Datagrams(sessions[1], "sent", kKeepalive);
        // Six keepalives go unanswered before the session is dropped, matching the ">5 missed" in
        // the log.
        EXPECT_EQ(keepalives.size(), 6u);
        // Sequences rise by exactly one per keepalive, with no gaps.
        for (std::size_t i = 1; i < keepalives.size(); ++i)
        {
            EXPECT_EQ(keepalives[i]["sequence"].get<int>(), keepalives[i - 1]["sequence"].get<int>() + 1);
        }

        const std::vector<json> requests = Datagrams(run, "sent", kAuthentication);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0]["sequence"], 1);
        EXPECT_EQ(requests[1]["sequence"], 1) << "a new session's key starts its nonces again";
        EXPECT_EQ(run.Records("voice_request").size(), 2u);
    }

    TEST(VoiceChatScenario, PushToTalkSendsOnlyWhileTheMenuIsClosed)
    {
        std::vector<json> steps = Join();
        steps.insert(steps.end(), {
                                      Step("ptt", true),
                                      Step("play_ms", 500),
                                      Step("menu", true),
                                      Step("play_ms", 500),
                                      Step("menu", false),
                                      Step("play_ms", 500),
                                      Step("ptt", false),
                                  });
        // The audio is a 300 Hz tone and recording is off, since only sent voice datagrams are
        // counted here.
        const SimRun run(Scenario(steps, json::object(), {{"tone_hz", 300}, {"record", false}}));
        ASSERT_EQ(run.ExitCode(), 0);

        // Two menu records cut the run into three parts: talking, menu open, and after the menu.
        // The ptt records stay inside the parts.
        const std::vector<std::vector<json>> parts = Split(run, "menu");
        ASSERT_EQ(parts.size(), 3u);
        const std::vector<json> talking = Datagrams(parts[0], "sent", kVoice);
        const std::vector<json> inMenu = Datagrams(parts[1], "sent", kVoice);
        const std::vector<json> after = Datagrams(parts[2], "sent", kVoice);
        // 20 ms frames: about 25 each half second the key is held in play.
        EXPECT_GE(talking.size(), 15u);
        EXPECT_LE(inMenu.size(), 1u) << "at most a frame already on its way";
        EXPECT_GE(after.size(), 15u) << "speech goes on once the menu closes";
        const std::vector<json> voice = Datagrams(run, "sent", kVoice);
        for (const json& datagram : voice)
        {
            // 468 bytes of voice, the largest length the receiver took in the first scenario, plus
            // 14, 16 and 8 bytes around it.
            EXPECT_LE(datagram["length"].get<int>(), 14 + 16 + 8 + 468);
        }
    }

    // The client's speakers, recorded: where the sound is, and its level
    // and pitch on each side.
    struct Heard
    {
        // The RMS levels are taken over the middle half of the heard span. They stay 0 when less
        // than half a second sounded.
        double leftRms = 0;
        double rightRms = 0;
        // Dominant frequency of the left channel only.
        double leftHz = 0;
        // Count of sample frames in sounding 10 ms blocks, so it rises in steps of 480.
        std::size_t soundingFrames = 0;
    };

    Heard Listen(const SimRun& run)
    {
        const wav_analysis::Wav wav = wav_analysis::Read(run.Result().traceFile.parent_path() / "speakers.wav");
        EXPECT_EQ(wav.channels, 2);
        EXPECT_EQ(wav.sampleRate, 48000u);
        // 10 ms blocks with sound in them.
        constexpr std::size_t kBlock = 480;
        std::size_t first = 0;
        std::size_t last = 0;
        Heard heard;
        for (std::size_t block = 0; block * kBlock < wav.Frames(); ++block)
        {
            const std::vector<std::int16_t> left = wav.Channel(0, block * kBlock, kBlock);
            const std::vector<std::int16_t> right = wav.Channel(1, block * kBlock, kBlock);
            // A block counts as sounding when the two channels' RMS values add up to more than
            // 0.001. Quiet blocks in between are not counted, but they stay inside the first..last
            // span.
            if (wav_analysis::Rms(left) + wav_analysis::Rms(right) > 0.001)
            {
                // first is set only by the first sounding block, while last moves to the end of
                // every sounding block.
                first = heard.soundingFrames == 0 ? block * kBlock : first;
                last = block * kBlock + kBlock;
                heard.soundingFrames += kBlock;
            }
        }
        // Under 24000 frames (half a second) the levels and pitch are left at 0.
        if (heard.soundingFrames < 48000 / 2)
        {
            return heard;
        }
        // The middle of what was heard, away from its edges.
        const std::size_t length = (last - first) / 2;
        const std::size_t start = first + (last - first) / 4;
        const std::vector<std::int16_t> left = wav.Channel(0, start, length);
        const std::vector<std::int16_t> right = wav.Channel(1, start, length);
        heard.leftRms = wav_analysis::Rms(left);
        heard.rightRms = wav_analysis::Rms(right);
        heard.leftHz = wav_analysis::DominantFrequency(left, 48000);
        return heard;
    }

    std::vector<json> HearTheBot(std::vector<json> before = {})
    {
        std::vector<json> steps = Join();
        // The `before` steps run after joining and before the bot speaks, so a menu opened there
        // stays open throughout the speech.
        steps.insert(steps.end(), before.begin(), before.end());
        // The camera sits at the origin looking along +y with +z up, so a bot at x = -10 is to its
        // left. The bot speaks for 1500 ms, and 2200 ms of play leaves time for the speech to
        // arrive and play out.
        steps.insert(steps.end(), {
                                      Step("camera", {{"position", {0, 0, 0}}, {"front", {0, 1, 0}}, {"up", {0, 0, 1}}}),
                                      Step("bot_speaks", {{"player", kBot}, {"position", {-10, 0, 0}}, {"ms", 1500}}),
                                      Step("play_ms", 2200),
                                  });
        return steps;
    }

    TEST(VoiceChatScenario, ABotToTheLeftOfTheCameraIsHeardAtItsPitchLouderOnTheLeft)
    {
        const SimRun run(Scenario(HearTheBot(), json::object(), json::object()));
        ASSERT_EQ(run.ExitCode(), 0);
        const Heard heard = Listen(run);
        // 48000 frames is one second, two thirds of the 1500 ms spoken.
        ASSERT_GE(heard.soundingFrames, 48000u) << "about a second and a half of the bot";
        EXPECT_NEAR(heard.leftHz, 440.0, 5.0);
        // The near ear must be at least twice as loud as the far one.
        EXPECT_GT(heard.leftRms, 2.0 * heard.rightRms);
        EXPECT_GT(heard.rightRms, 0.0) << "the far ear hears a little";
        EXPECT_FALSE(Datagrams(run, "received", kVoice).empty());
    }

    TEST(VoiceChatScenario, LossAndJitterOnTheWayStillLeaveTheBotHeard)
    {
        // 5% loss and 30 ms jitter on the server's path, with a fixed seed so each run is treated
        // the same way.
        const SimRun run(Scenario(HearTheBot(), {{"loss", 0.05}, {"jitter_ms", 30}, {"seed", 7}}, json::object()));
        ASSERT_EQ(run.ExitCode(), 0);
        EXPECT_TRUE(run.Records("sim_error").empty());
        const Heard heard = Listen(run);
        ASSERT_GE(heard.soundingFrames, 48000u);
        // Concealment keeps the tone's pitch; the recording never holds
        // more than the speech (the buffers are bounded, nothing piles up).
        EXPECT_NEAR(heard.leftHz, 440.0, 5.0);
        EXPECT_GT(heard.leftRms, heard.rightRms);
        // At most two seconds may sound for 1.5 s of speech.
        EXPECT_LE(heard.soundingFrames, 48000u * 2u);
    }

    TEST(VoiceChatScenario, WithTheMenuOpenNothingPlaysAndWhatWasBufferedIsThrownAway)
    {
        // The bot speaks while the menu is open; once it closes, nothing of
        // that speech is left to play.
        std::vector<json> steps = HearTheBot({Step("menu", true)});
        steps.insert(steps.end(), {Step("menu", false), Step("play_ms", 1000)});
        const SimRun run(Scenario(steps, json::object(), json::object()));
        ASSERT_EQ(run.ExitCode(), 0);
        EXPECT_FALSE(Datagrams(run, "received", kVoice).empty()) << "the speech did arrive";
        // The speech arrived, yet nothing sounded, neither while the menu was open nor in the
        // second after it closed.
        EXPECT_EQ(Listen(run).soundingFrames, 0u);
    }

    TEST(VoiceChatScenario, DevicesThatDoNotStartEndTheGameWithTheirReason)
    {
        const std::pair<const char*, const char*> cases[] = {
            {"capture_init", "Failed to initialize voice capturing device"},
            {"capture_start", "Failed to start voice capturing device"},
            {"playback_init", "Failed to initialize voice playback device"},
            {"playback_start", "Failed to start voice playback device"},
        };
        for (const auto& [fault, reason] : cases)
        {
            // There are no steps, so the failing device alone ends the run with exit code 1.
            const SimRun run(json{{"audio", {{"fail", {fault}}}}, {"steps", json::array()}});
            EXPECT_EQ(run.ExitCode(), 1) << fault;
            EXPECT_TRUE(run.HasLog(std::string("Manual crash. Reason: ") + reason)) << fault;
            const std::vector<json> boxes = run.Records("msgbox");
            ASSERT_EQ(boxes.size(), 1u) << fault;
            // The message box repeats the reason after a fixed Russian heading.
            EXPECT_EQ(boxes[0]["text"], std::string("Ваша игра крашнулась!\nПричина: ") + reason);
        }
    }

    TEST(VoiceChatScenario, TheAudioKeyIsChecked)
    {
        // ScenarioError returns the validation message, or nullopt when the scenario is accepted.
        // 24000 lies outside the range the message names.
        EXPECT_EQ(ScenarioError({{"audio", {{"tone_hz", 24000}}}}),
                  R"(bad scenario: "audio" field "tone_hz" must be a frequency above 0 and below 24000)");
        EXPECT_EQ(ScenarioError({{"audio", {{"fail", {"speakers"}}}}}),
                  R"(bad scenario: "audio" field "fail" must list "capture_init", "capture_start", "playback_init" or "playback_start")");
        EXPECT_EQ(ScenarioError({{"audio", {{"wav", "a.wav"}, {"tone_hz", 300}}}}),
                  R"(bad scenario: "audio" takes either "wav" or a tone ("tone_hz", "amplitude"), not both)");
        EXPECT_EQ(ScenarioError({{"audio", {{"volume", 1}}}}), R"(bad scenario: "audio" has the unknown field "volume")");
        // tone_hz, amplitude and record are accepted together.
        EXPECT_EQ(ScenarioError({{"audio", {{"tone_hz", 300}, {"amplitude", 0.2}, {"record", false}}}}), std::nullopt);
    }
}
