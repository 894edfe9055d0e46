// Voice chat's window in the simulated game: the microphone icon and its
// picture, the "Voice chat" window opened with F11, choosing the
// push-to-talk key and moving the icon with the mouse, and push-to-talk
// following the key once the voice server has taken the session.
#include "Support/SimRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using nlohmann::json;

    // Runs the simulated game with draw tracing on a 1024×768 screen and rebuilds each presented
    // frame's Dear ImGui draws and texts from the trace. Checks can then ask which microphone
    // picture was drawn where, and which window texts appeared in which vertical order. Steps
    // press keys, click, send raw window messages and set SA:MP state. Play counts the frames the
    // steps draw so a check can name the frame that follows a given step. Other records show what
    // reached SA:MP's window procedure, the cursor modes it was given, the chat lines it printed
    // and each write of settings.json.
    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;
    constexpr std::uint32_t kF11 = 122;
    constexpr std::uint32_t kEscape = 27;
    constexpr std::uint32_t kZ = 90;
    constexpr std::uint32_t kX = 88;
    // Window message numbers, as used in the "msg" of message steps and samp_wndproc records.
    constexpr std::uint32_t kKeyUp = 257;
    constexpr std::uint32_t kMouseMove = 0x200;
    constexpr std::uint32_t kExtraDown = 523;
    constexpr std::uint32_t kExtraUp = 524;

    // Only these textures count as voice chat icons, and Icons() ignores every other draw.
    const std::set<std::string> kIcons = {"mic.png", "mic_active.png", "mic_muted.png", "speaker.png"};
    // What the open window writes, from the top.
    const std::vector<std::string> kWindowTexts = {
        "ESC чтобы закрыть",          "Громкость микрофона", "Громкость наушников", "Z",
        "Горячая клавиша микрофона", "Переместить иконку",  "Игроки",
    };

    json Step(const std::string& kind, json value)
    {
        return {{kind, std::move(value)}};
    }

    // Each such step draws the given number of frames, and Play adds these counts up.
    json Frames(int count)
    {
        return Step("frames", count);
    }

    json Message(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam = 0)
    {
        return Step("message", {{"msg", message}, {"wparam", wParam}, {"lparam", lParam}});
    }

    json Scenario(std::vector<json> steps, json files = json::array())
    {
        // trace_draw turns on the draw and text records that Frames(run) groups into frames.
        return json{{"screen", {kWidth, kHeight}}, {"trace_draw", true}, {"files", std::move(files)},
                    {"steps", std::move(steps)}};
    }

    json SettingsFile(const json& settings)
    {
        // Staged as the settings file the game reads. SavedSettings picks out writes to the same
        // path.
        return json::array({{{"path", "appdata/Velmora/gtasa/settings.json"}, {"content", settings.dump()}}});
    }

    std::vector<json> Click(int x, int y)
    {
        // Press and release at the same point, then three frames so the click is handled and its
        // result drawn.
        return {Step("mouse", {{"button", "left"}, {"x", x}, {"y", y}, {"down", true}}),
                Step("mouse", {{"button", "left"}, {"x", x}, {"y", y}, {"down", false}}), Frames(3)};
    }

    // What one presented frame drew: its Dear ImGui draw commands and texts.
    struct Frame
    {
        std::vector<json> draws;
        std::vector<json> texts;

        // The voice chat pictures drawn, with where.
        std::vector<json> Icons() const
        {
            std::vector<json> icons;
            for (const json& draw : draws)
            {
                // Draws without a string texture are skipped.
                if (draw["texture"].is_string() && kIcons.contains(draw["texture"].get<std::string>()))
                {
                    icons.push_back({{"texture", draw["texture"]}, {"bounds", draw["bounds"]}});
                }
            }
            return icons;
        }

        std::optional<std::string> Microphone() const
        {
            for (const json& icon : Icons())
            {
                // The first icon that is not the speaker is taken as the microphone. The result is
                // nullopt when only the speaker was drawn, or nothing at all.
                if (icon["texture"] != "speaker.png")
                {
                    return icon["texture"].get<std::string>();
                }
            }
            return std::nullopt;
        }

        bool Wrote(const std::string& text) const
        {
            return std::any_of(texts.begin(), texts.end(), [&](const json& record) { return record["text"] == text; });
        }

        // Where the text was written (its first item).
        std::pair<float, float> Where(const std::string& text) const
        {
            // Only the first matching record counts. An unwritten text adds a failure and gives
            // (-1, -1), so the test goes on.
            for (const json& record : texts)
            {
                if (record["text"] == text)
                {
                    return {record["x"].get<float>(), record["y"].get<float>()};
                }
            }
            ADD_FAILURE() << text << " was not written";
            return {-1.0f, -1.0f};
        }

        bool DrewTheWindow() const
        {
            return std::any_of(draws.begin(), draws.end(), [](const json& draw) { return draw["window"] == "Voice chat"; });
        }
    };

    std::vector<Frame> Frames(const SimRun& run)
    {
        // Begins with one frame and opens a new one at each present, so draws before the first
        // present go to frame 0. Draws carrying "sprite" are left out.
        std::vector<Frame> frames(1);
        for (const json& record : run.Result().trace)
        {
            const std::string type = record.value("type", "");
            if (type == "present")
            {
                frames.emplace_back();
            }
            else if (type == "draw" && !record.contains("sprite"))
            {
                frames.back().draws.push_back(record);
            }
            else if (type == "text")
            {
                frames.back().texts.push_back(record);
            }
        }
        // What follows the last present is no frame.
        frames.pop_back();
        return frames;
    }

    std::vector<json> SavedSettings(const SimRun& run)
    {
        std::vector<json> saves;
        for (const json& record : run.Records("file_written"))
        {
            if (record["path"] == "appdata/Velmora/gtasa/settings.json")
            {
                // Each save's content is parsed, so later checks read Vc_Hotkey and the icon
                // position as numbers.
                saves.push_back(json::parse(record["content"].get<std::string>()));
            }
        }
        return saves;
    }

    bool ReachedSamp(const SimRun& run, std::uint32_t message, std::uint32_t wParam)
    {
        const std::vector<json> records = run.Records("samp_wndproc");
        return std::any_of(records.begin(), records.end(),
                           [&](const json& record) { return record["msg"] == message && record["wparam"] == wParam; });
    }

    json Icon(const std::string& texture, float x, float y)
    {
        // Icons are 60 pixels square, with bounds given as left, top, right, bottom.
        return {{"texture", texture}, {"bounds", {x, y, x + 60.0f, y + 60.0f}}};
    }

    TEST(VoiceWindowScenario, TheMutedIconShowsWhereTheSettingsPutItWhilePlayingWithTheChatShown)
    {
        // Five one-frame phases: before the net game, in it, with chat_mode 0, with chat_mode 1
        // and game_state 8, and with game_state 9.
        const SimRun run(Scenario({Frames(1),
                                   Step("net_game", true), Frames(1),
                                   Step("chat_mode", 0), Frames(1),
                                   Step("chat_mode", 1), Step("game_state", 8), Frames(1),
                                   Step("game_state", 9), Frames(1)},
                                  SettingsFile({{"Vc_IconPosX", 0.25}, {"Vc_IconPosY", 0.5}})));
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<Frame> frames = Frames(run);
        ASSERT_EQ(frames.size(), 5u);
        // The settings 0.25 and 0.5 of a 1024×768 screen put the icon's corner at (256, 384).
        const json muted = json::array({Icon("mic_muted.png", 256.0f, 384.0f)});
        // Before SA:MP has its players nothing is drawn; without a session
        // the microphone is the muted one.
        EXPECT_EQ(frames[0].Icons(), json::array());
        EXPECT_EQ(frames[1].Icons(), muted);
        EXPECT_EQ(frames[2].Icons(), json::array()) << "the chat is off";
        EXPECT_EQ(frames[3].Icons(), json::array()) << "the game is not played";
        EXPECT_EQ(frames[4].Icons(), muted) << "the chat in its light mode";
    }

    TEST(VoiceWindowScenario, F11OpensTheWindowWithItsTextsAndEscapeClosesItUnlessTheChatInputIsOpen)
    {
        // Frame 0 comes before F11, frames 1 and 2 after it, frame 3 after Escape, and frame 4
        // after F11 with the chat input open.
        const SimRun run(Scenario({Step("net_game", true), Frames(1),
                                   Step("key", kF11), Frames(2),
                                   Step("key", kEscape), Frames(1),
                                   Step("samp_input_open", true), Step("key", kF11), Frames(1)}));
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<Frame> frames = Frames(run);
        ASSERT_EQ(frames.size(), 5u);
        EXPECT_FALSE(frames[0].DrewTheWindow());
        ASSERT_TRUE(frames[2].DrewTheWindow());
        for (const std::string& text : kWindowTexts)
        {
            EXPECT_TRUE(frames[2].Wrote(text)) << text;
            EXPECT_FALSE(frames[3].Wrote(text)) << text << " after Escape";
            EXPECT_FALSE(frames[4].Wrote(text)) << text << " with the chat input open";
        }
        // From the top down.
        for (std::size_t i = 1; i < kWindowTexts.size(); ++i)
        {
            // Each text's y must be no greater than the next text's y, so the list runs from top
            // to bottom.
            EXPECT_LE(frames[2].Where(kWindowTexts[i - 1]).second, frames[2].Where(kWindowTexts[i]).second)
                << kWindowTexts[i];
        }
        EXPECT_FALSE(frames[3].DrewTheWindow());
        EXPECT_FALSE(frames[4].DrewTheWindow());

        // F11 goes on to SA:MP; the Escape that closed the window does not.
        EXPECT_TRUE(ReachedSamp(run, kKeyUp, kF11));
        EXPECT_FALSE(ReachedSamp(run, kKeyUp, kEscape));
        // The window had SA:MP's cursor while open, and gave it back.
        const std::vector<json> cursor = run.Fields("samp_cursor", "mode");
        ASSERT_FALSE(cursor.empty());
        // Mode 2 is given first and 0 exactly once, as the last mode, when the window closes.
        EXPECT_EQ(cursor.front(), 2);
        EXPECT_EQ(cursor.back(), 0);
        EXPECT_EQ(std::count(cursor.begin(), cursor.end(), json(0)), 1);
    }

    // Steps with the count of the frames they draw.
    class Play
    {
    public:
        // Appends the steps; answers the index of the last frame drawn so far.
        std::size_t Add(const std::vector<json>& steps)
        {
            for (const json& step : steps)
            {
                if (step.contains("frames"))
                {
                    // Only "frames" steps advance the count; other steps are only appended.
                    frames_ += step["frames"].get<std::size_t>();
                }
                steps_.push_back(step);
            }
            // Answering frames_ - 1 makes the result an index into Frames(run), which has one
            // entry per drawn frame.
            return frames_ - 1;
        }

        json Scenario() const
        {
            // ::Scenario names the free function, which the member's own name would otherwise
            // hide.
            return ::Scenario(steps_);
        }
        std::size_t FrameCount() const noexcept
        {
            return frames_;
        }

    private:
        std::vector<json> steps_;
        std::size_t frames_ = 0;
    };

    // The window's buttons, clicked where a run like it wrote their labels.
    TEST(VoiceWindowScenario, TheKeyIsChosenWithItsButtonAndTheIconMovedWithTheMouse)
    {
        // The look run shows the open window with no other input. The second run starts with the
        // same steps, so the label positions found here hold for it.
        const std::vector<json> open = {Step("net_game", true), Frames(1), Step("key", kF11), Frames(2)};
        const SimRun look(Scenario(open));
        ASSERT_EQ(look.ExitCode(), 0);
        const Frame shown = Frames(look).back();
        // A few pixels into each label, inside its button.
        const auto [keyX, keyY] = shown.Where("Z");
        const auto [moveX, moveY] = shown.Where("Переместить иконку");
        // The click lands 3 pixels right of and below each label's corner, inside the button.
        const std::vector<json> keyButton = Click(static_cast<int>(keyX) + 3, static_cast<int>(keyY) + 3);
        const std::vector<json> moveButton = Click(static_cast<int>(moveX) + 3, static_cast<int>(moveY) + 3);

        Play play;
        play.Add(open);
        const std::size_t choosing = play.Add(keyButton);
        const std::size_t chosen = play.Add({Step("key", kX), Frames(2)});
        const std::size_t choosingAgain = play.Add(keyButton);
        // Escape keeps X and the window.
        const std::size_t keptByEscape = play.Add({Step("key", kEscape), Frames(2)});
        // A left click is no choice; the second extra mouse button is.
        play.Add(keyButton);
        const std::size_t afterLeftClick = play.Add(Click(10, 10));
        // The message's high word is 2, for the second extra button, and settings.json later saves
        // 6 as the key.
        const std::size_t extraChosen =
            play.Add({Message(kExtraDown, 2u << 16), Message(kExtraUp, 2u << 16), Frames(2)});
        // The icon follows the mouse until the left button is let go.
        const std::size_t moving = play.Add(moveButton);
        // lParam packs y into the high word and x into the low word, so the mouse moves to (500,
        // 400).
        const std::size_t followed = play.Add({Message(kMouseMove, 0, (400u << 16) | 500u), Frames(2)});
        play.Add({Step("mouse", {{"button", "left"}, {"x", 500}, {"y", 400}, {"down", true}}),
                  Step("mouse", {{"button", "left"}, {"x", 500}, {"y", 400}, {"down", false}}), Frames(1)});
        // Once the icon is placed, the move to (900, 700) must leave it where it is.
        const std::size_t placed = play.Add({Message(kMouseMove, 0, (700u << 16) | 900u), Frames(2)});

        const SimRun run(play.Scenario());
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<Frame> frames = Frames(run);
        ASSERT_EQ(frames.size(), play.FrameCount());

        EXPECT_TRUE(frames[choosing].Wrote("Выберите клавишу..."));
        EXPECT_TRUE(frames[chosen].Wrote("X"));
        EXPECT_TRUE(frames[choosingAgain].Wrote("Выберите клавишу..."));
        EXPECT_TRUE(frames[keptByEscape].Wrote("X"));
        EXPECT_TRUE(frames[keptByEscape].Wrote("ESC чтобы закрыть")) << "the window stays open";
        EXPECT_TRUE(frames[afterLeftClick].Wrote("Выберите клавишу..."));
        EXPECT_TRUE(frames[extraChosen].Wrote("Mouse 5"));

        EXPECT_FALSE(frames[moving].DrewTheWindow()) << "hidden while the icon moves";
        // With the mouse at (500, 400) the icon spans 440..500 by 340..400, so its far corner sits
        // at the pointer.
        EXPECT_EQ(frames[followed].Icons(), json::array({Icon("mic_muted.png", 440.0f, 340.0f)}));
        EXPECT_EQ(frames[placed].Icons(), json::array({Icon("mic_muted.png", 440.0f, 340.0f)}))
            << "the mouse moves on alone";
        EXPECT_TRUE(frames[placed].DrewTheWindow()) << "back once the icon is placed";

        const std::vector<json> lines = run.Fields("samp_chat_line", "text");
        // The hint to click with the left button is printed once, when moving starts.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), json("Нажмите ЛКМ чтобы применить")), 1);

        const std::vector<json> saves = SavedSettings(run);
        ASSERT_FALSE(saves.empty());
        std::vector<int> keys;
        // Consecutive equal hotkeys are collapsed, giving the sequence of chosen keys: X, then 6.
        // Neither Escape nor the left click saved another key.
        for (const json& save : saves)
        {
            if (keys.empty() || keys.back() != save["Vc_Hotkey"].get<int>())
            {
                keys.push_back(save["Vc_Hotkey"].get<int>());
            }
        }
        EXPECT_EQ(keys, (std::vector<int>{static_cast<int>(kX), 6}));
        // The position is saved as a fraction of the screen: 440/1024 and 340/768.
        EXPECT_FLOAT_EQ(saves.back()["Vc_IconPosX"].get<float>(), 440.0f / kWidth);
        EXPECT_FLOAT_EQ(saves.back()["Vc_IconPosY"].get<float>(), 340.0f / kHeight);
    }

    TEST(VoiceWindowScenario, PushToTalkFollowsTheKeyOnceTheSessionIsAuthenticated)
    {
        Play play;
        // The game server answers the request on the next frame; the voice
        // server authenticates in real time.
        play.Add({Step("net_game", true), Frames(1)});
        // Twenty 100 ms waits, each with a frame, give the real-time authentication two seconds.
        // waited is the last of those frames.
        std::size_t waited = 0;
        for (int i = 0; i < 20; ++i)
        {
            waited = play.Add({Step("wait_ms", 100), Frames(1)});
        }
        const std::size_t pressed = play.Add({Step("key_down", kZ), Frames(2)});
        const std::size_t released = play.Add({Step("key_up", kZ), Frames(2)});
        // While the chat input is open the key does nothing.
        const std::size_t inputOpen =
            play.Add({Step("samp_input_open", true), Step("key_down", kZ), Frames(2), Step("key_up", kZ)});
        json scenario = play.Scenario();
        // This is the only scenario in the file given a voice server, so only here can a session
        // be authenticated.
        scenario["voice_server"] = json::object();
        const SimRun run(scenario);
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<json> events = run.Fields("voice_server_event", "text");
        // The server reports exactly one authentication.
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const json& text) {
                                    return text.get<std::string>().find(": authenticated from ") != std::string::npos;
                                }),
                  1);

        const std::vector<Frame> frames = Frames(run);
        ASSERT_EQ(frames.size(), play.FrameCount());
        EXPECT_EQ(frames[waited].Microphone(), "mic.png") << "authenticated, the key not pressed";
        // pressed - 1 is the first of the two frames after key_down, so the icon turns active at
        // once.
        EXPECT_EQ(frames[pressed - 1].Microphone(), "mic_active.png");
        EXPECT_EQ(frames[pressed].Microphone(), "mic_active.png");
        EXPECT_EQ(frames[released - 1].Microphone(), "mic.png");
        EXPECT_EQ(frames[released].Microphone(), "mic.png");
        // With the chat input open, key_down leaves the microphone idle.
        EXPECT_EQ(frames[inputOpen].Microphone(), "mic.png");
    }
}
