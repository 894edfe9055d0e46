// What the main page gets from the game every frame: the HUD from the local
// player's ped and vehicle, the hotkeys panel, the radar's place and the
// player list.
#include "Support/PageCalls.h"
#include "Support/SimRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
    using nlohmann::json;

    // One scenario step: an object with the kind as its only key.
    json Step(const std::string& kind, json value)
    {
        return {{kind, std::move(value)}};
    }

    // A run that waits for the page, then plays `steps`.
    json OnThePage(std::vector<json> steps, json scenario = json::object())
    {
        // WaitForMainPage comes first so the later steps act while the page can take calls. Other
        // fields of the scenario are kept, and its "steps" are replaced.
        json all = json::array({WaitForMainPage()});
        for (json& step : steps)
        {
            all.push_back(std::move(step));
        }
        scenario["steps"] = all;
        return scenario;
    }

    std::vector<std::string> CallsOf(const SimRun& run, const std::string& function)
    {
        std::vector<std::string> calls;
        for (const std::string& call : MainPageCalls(run))
        {
            // Matching the name together with its opening parenthesis keeps "API.setPlayerCar"
            // from taking in "API.setPlayerCarSpeed(" calls; rfind from 0 matches only a prefix.
            if (call.rfind(function + "(", 0) == 0)
            {
                calls.push_back(call);
            }
        }
        return calls;
    }

    TEST(Hud, TheHudShowsOnlyWhileTheGameIsPlayed)
    {
        // State 9 turns the HUD on; the state 8 that the scenario starts with, and later returns
        // to, turns it off.
        const SimRun run(OnThePage({Step("frames", 1), Step("game_state", 9), Step("frames", 1),
                                    Step("game_state", 8), Step("frames", 1)},
                                   json{{"game_state", 8}}));
        ASSERT_EQ(run.ExitCode(), 0);
        // The full push sends the stored value first.
        EXPECT_EQ(CallsOf(run, "API.setHudEnabled"),
                  (std::vector<std::string>{"API.setHudEnabled(false)", "API.setHudEnabled(true)",
                                            "API.setHudEnabled(false)"}));
    }

    TEST(Hud, ThePedsValuesReachThePageWhenTheyChange)
    {
        const SimRun run(OnThePage({
            Step("ped", {{"health", 75.5}, {"armour", 20}, {"weapon", {{"slot", 3}, {"type", 24}, {"clip", 17}, {"total", 50}}}}),
            Step("frames", 3),
            // Sprint energy against a maximum of 0 counts against 1; breath
            // while swimming; energy below 0 counts as 0.
            Step("ped", {{"sprint_energy", 0.5}, {"max_sprint_energy", 0}}),
            Step("frames", 1),
            Step("ped", {{"swimming", true}, {"breath", 25}, {"max_breath", 50}}),
            Step("frames", 1),
            Step("ped", {{"swimming", false}, {"sprint_energy", -10}, {"max_sprint_energy", 150}}),
            Step("frames", 1),
        }));
        ASSERT_EQ(run.ExitCode(), 0);
        // Health keeps its fraction: 75.5 is sent as 75.5.
        EXPECT_EQ(CallsOf(run, "API.setPlayerHealth").back(), "API.setPlayerHealth(75.5)");
        EXPECT_EQ(CallsOf(run, "API.setPlayerArmour").back(), "API.setPlayerArmour(20)");
        // Ammo goes as the clip and what is left beyond it: a clip of 17 out of a total of 50
        // gives setPlayerAmmo(17,33), after the (0,0) of the first push.
        EXPECT_EQ(CallsOf(run, "API.setPlayerWeaponId").back(), "API.setPlayerWeaponId(24)");
        // Three frames of the same values: one call each.
        EXPECT_EQ(CallsOf(run, "API.setPlayerAmmo"),
                  (std::vector<std::string>{"API.setPlayerAmmo(0,0)", "API.setPlayerAmmo(17,33)"}));
        EXPECT_EQ(CallsOf(run, "API.setPlayerSwimming"),
                  (std::vector<std::string>{"API.setPlayerSwimming(false)", "API.setPlayerSwimming(true)",
                                            "API.setPlayerSwimming(false)"}));
        // Stamina is sent as a percentage. 0.5 over a maximum taken as 1 gives 50. Breath of 25
        // out of 50 is also 50, so swimming sends no new value. Energy of −10 counts as 0.
        EXPECT_EQ(CallsOf(run, "API.setPlayerStamina"),
                  (std::vector<std::string>{"API.setPlayerStamina(100)", "API.setPlayerStamina(50)",
                                            "API.setPlayerStamina(0)"}));
    }

    TEST(Hud, TheVehicleIsReportedOnlyWhileThePlayerSitsInIt)
    {
        // The speed vector (0.3, 0.4, 0) has length 0.5 and is sent as 50, but only while the ped
        // sits in the vehicle. Before that the value is 0, and leaving the vehicle brings no
        // further call.
        const SimRun run(OnThePage({
            Step("vehicle", {{"position", {10, 0, 0}}, {"engine_on", true}, {"speed", {0.3, 0.4, 0}}, {"health", 650}}),
            Step("ped", json::object()),
            Step("frames", 1),
            Step("ped", {{"in_vehicle", true}}),
            Step("frames", 1),
            Step("ped", {{"in_vehicle", false}}),
            Step("vehicle", {{"speed", {0, 0, 0}}}),
            Step("frames", 1),
        }));
        ASSERT_EQ(run.ExitCode(), 0);
        EXPECT_EQ(CallsOf(run, "API.setPlayerCarSpeed"),
                  (std::vector<std::string>{"API.setPlayerCarSpeed(0)", "API.setPlayerCarSpeed(50)"}));
        EXPECT_EQ(CallsOf(run, "API.setPlayerCarEngineOn").back(), "API.setPlayerCarEngineOn(true)");
        EXPECT_EQ(CallsOf(run, "API.setPlayerCarHealth").back(), "API.setPlayerCarHealth(650)");
    }

    TEST(Hotkeys, TheDoorKeyComesAndGoesWithTheCar)
    {
        // The panel's entries as JSON text; the door and engine entries are spliced in before the
        // closing bracket.
        const std::string base = R"([{"button":"Ctrl + K","description":"Скрыть горячие клавиши"},)"
                                 R"({"button":"Z","description":"Микрофон"},)"
                                 R"({"button":"I","description":"Инвентарь"})";
        const std::string door = R"(,{"button":"L","description":"Открыть/Закрыть двери автомобиля"})";
        const std::string engine = R"(,{"button":"2","description":"Переключить двигатель"})";
        // The vehicle stands at x = 10. With the ped at 0 it is 10 away and no door key is listed;
        // at 8 it is 2 away and the key appears. Sitting in the car adds the engine key before the
        // door key. Each change is sent once, however many frames follow.
        const SimRun run(OnThePage({
            Step("vehicle", {{"position", {10, 0, 0}}}),
            Step("ped", {{"position", {0, 0, 0}}}),
            Step("frames", 2),
            Step("ped", {{"position", {8, 0, 0}}}),
            Step("frames", 2),
            Step("ped", {{"position", {0, 0, 0}}}),
            Step("frames", 1),
            Step("ped", {{"in_vehicle", true}}),
            Step("frames", 1),
        }));
        ASSERT_EQ(run.ExitCode(), 0);
        EXPECT_EQ(CallsOf(run, "API.setHotkeysList"),
                  (std::vector<std::string>{"API.setHotkeysList(" + base + "])",
                                            "API.setHotkeysList(" + base + door + "])",
                                            "API.setHotkeysList(" + base + "])",
                                            "API.setHotkeysList(" + base + engine + door + "])"}));
        EXPECT_EQ(CallsOf(run, "API.setHotkeysEnabled"), std::vector<std::string>{"API.setHotkeysEnabled(true)"});
    }

    TEST(Hotkeys, TheVoiceKeyIsNamedAndCtrlKHidesThePanel)
    {
        // 17 and 75 press Control and K together; the stored settings name the voice key and turn
        // the inventory hotkey off.
        const SimRun run(OnThePage(
            {Step("frames", 1), Step("key_down", 17), Step("key", 75), Step("key_up", 17), Step("frames", 1)},
            json{{"files",
                  {{{"path", "appdata/Velmora/gtasa/settings.json"},
                    {"content", R"({"Vc_Hotkey": 5, "Ge_InventoryHotkeyEnabled": false})"}}}}}));
        ASSERT_EQ(run.ExitCode(), 0);
        // With no car and the inventory hotkey off, only the panel and voice entries remain, and
        // the stored 5 is shown as "Mouse 4".
        EXPECT_EQ(CallsOf(run, "API.setHotkeysList").back(),
                  R"(API.setHotkeysList([{"button":"Ctrl + K","description":"Скрыть горячие клавиши"},)"
                  R"({"button":"Mouse 4","description":"Микрофон"}]))");
        // Ctrl+K turns the panel off after the first push had it on.
        EXPECT_EQ(CallsOf(run, "API.setHotkeysEnabled"),
                  (std::vector<std::string>{"API.setHotkeysEnabled(true)", "API.setHotkeysEnabled(false)"}));
    }

    TEST(UserInterfaceFrame, TheRadarsPlaceAndTheChatModeReachThePage)
    {
        const SimRun run(OnThePage({Step("radar", {30, 300, 130, 360}), Step("frames", 2), Step("chat_mode", 0),
                                    Step("frames", 1), Step("chat_mode", 1), Step("frames", 1)},
                                   json{{"samp_build", "0.3.7"}}));
        ASSERT_EQ(run.ExitCode(), 0);
        // Sent once for the rect, although several frames follow.
        EXPECT_EQ(CallsOf(run, "API.setNativeMinimapRect"),
                  std::vector<std::string>{"API.setNativeMinimapRect(30,300,130,360)"});
        // The game's own drawing still gets the calls.
        EXPECT_FALSE(run.Records("radar_draw").empty());
        // The first display mode comes with the start; chat mode 0 then gives 0, and chat mode 1
        // gives 2.
        EXPECT_EQ(CallsOf(run, "API.setDisplayMode"),
                  (std::vector<std::string>{"API.setDisplayMode(1)", "API.setDisplayMode(0)", "API.setDisplayMode(2)"}));
    }

    TEST(UserInterfaceFrame, ThePlayerListTakesNamesAsText)
    {
        const SimRun run(OnThePage(
            {Step("net_game", true),
             Step("players", {{"players", {{{"id", 3}, {"name", "Иван_Петров"}, {"score", 12}, {"ping", 40}, {"colour", 4278255615u}}}},
                              {"local", {{"id", 0}, {"name", "Player"}, {"score", 5}}}}),
             Step("server_rpc", {{"id", 137}, {"params", ""}}),
             Step("frames", 2)},
            json{{"samp_build", "0.3.7"}}));
        ASSERT_EQ(run.ExitCode(), 0);
        const auto lists = CallsOf(run, "API.setPlayerList");
        ASSERT_EQ(lists.size(), 2u);
        // The JSON argument lies between "API.setPlayerList(" (18 characters) and the final ")",
        // so its length is the call's length minus 19.
        const json list = json::parse(lists[1].substr(std::string("API.setPlayerList(").size(),
                                                      lists[1].size() - std::string("API.setPlayerList()").size()));
        ASSERT_EQ(list.size(), 2u);
        // The local player comes first.
        EXPECT_EQ(list[0]["name"], "Player");
        EXPECT_EQ(list[0]["score"], 5);
        // The colour 4278255615 is 0xFF00FFFF. The page gets it as "color" with the low byte
        // dropped, 0xFF00FF, and the name passes through unchanged as UTF-8 text.
        EXPECT_EQ(list[1], (json{{"id", 3}, {"name", "Иван_Петров"}, {"score", 12}, {"color", 0xFF00FF}, {"ping", 40}}));
    }
}
