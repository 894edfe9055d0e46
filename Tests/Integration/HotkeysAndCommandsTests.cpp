/*
 * Drives the simulated client through chat lines, key presses and a settings file, then reads the
 * run's records. It checks which chat lines reach SA:MP as commands, which keys turn into "/lock",
 * "/inv" or "/battlepass", when settings.json is written and which notifications reach the main
 * page. The helpers reduce the records to what the tests compare: sent command texts, parsed
 * settings saves, key-ups SA:MP still saw, and notification calls with their escapes undone.
 * Whether a key is taken depends on chat input, dialogs, menus and the saved hotkey switches.
 */
#include "Support/PageCalls.h"
#include "Support/SimRun.h"

#include <gtest/gtest.h>

namespace
{
    using nlohmann::json;

    constexpr int kB = 66, kI = 73, kK = 75, kL = 76, kControl = 0x11;

    // Texts of the commands handed to SA:MP, in the order they were sent.
    std::vector<std::string> SampCommands(const SimRun& run)
    {
        std::vector<std::string> texts;
        for (const json& record : run.Records("samp_command"))
        {
            texts.push_back(record["text"]);
        }
        return texts;
    }

    // Each write of the client's settings file, parsed as JSON, in write order; writes to other
    // paths are skipped.
    std::vector<json> SavedSettings(const SimRun& run)
    {
        std::vector<json> saves;
        for (const json& record : run.Records("file_written"))
        {
            if (record["path"] == "appdata/Velmora/gtasa/settings.json")
            {
                saves.push_back(json::parse(record["content"].get<std::string>()));
            }
        }
        return saves;
    }

    // Key ups that SA:MP's own window procedure still saw.
    int KeyUpsSeenBySamp(const SimRun& run, int key)
    {
        int count = 0;
        for (const json& record : run.Records("samp_wndproc"))
        {
            // The comparison adds 1 for each key-up of the given key and 0 for anything else.
            count += record["msg"] == 0x101 && record["wparam"] == key;
        }
        return count;
    }

    TEST(ChatCommandsScenario, ClientCommandsAreExactAndEverythingElseGoesToSamp)
    {
        const SimRun run(json{{"steps",
                               {{{"chat", "/Q"}},
                                {{"chat", "/unknown with args"}},
                                {{"chat", "привет всем"}},
                                {{"chat", "/q now"}},
                                {{"chat", "/never reached"}}}}});
        // "/Q" differs in case from the client's "/q", so it goes to SA:MP. "/q now" is taken by
        // the client and ends the run with code 0, so the last line is never sent.
        EXPECT_EQ(SampCommands(run), (std::vector<std::string>{"/Q", "/unknown with args", "привет всем"}));
        EXPECT_EQ(run.ExitCode(), 0);
    }

    TEST(ChatCommandsScenario, ToggleCommandIgnoresItsArgumentsAndSavesOnTheNextFrame)
    {
        const SimRun run(json{{"steps",
                               {{{"chat", "/togglelockhotkey please and thank you"}},
                                {{"frames", 1}},
                                {{"chat", "/toggleinvhotkey"}},
                                {{"chat", "/toggleinvhotkey"}},
                                {{"frames", 2}}}}});
        // Client commands are never forwarded, whatever arguments follow them.
        EXPECT_TRUE(SampCommands(run).empty());
        const std::vector<json> saves = SavedSettings(run);
        ASSERT_EQ(saves.size(), 2u);
        // The words after "/togglelockhotkey" are ignored, and the lock hotkey goes from on to
        // off.
        EXPECT_EQ(saves[0]["Ge_LockHotkeyEnabled"], false);
        EXPECT_EQ(saves[0]["Ge_InventoryHotkeyEnabled"], true);
        // Two toggles in one frame: one save with the final value.
        EXPECT_EQ(saves[1]["Ge_LockHotkeyEnabled"], false);
        EXPECT_EQ(saves[1]["Ge_InventoryHotkeyEnabled"], true);
    }

    TEST(ChatCommandsScenario, ASentLineClosesTheChatInput)
    {
        struct Case
        {
            const char* line;
            std::vector<std::string> sent;
        };
        // Whoever handles the line, SA:MP or the client, the input is closed
        // afterwards and the hotkeys take keys again.
        const Case cases[] = {
            {"hello", {"hello", "/battlepass"}},
            {"/toggleinvhotkey", {"/battlepass"}},
        };
        for (const Case& c : cases)
        {
            // Pressing B after the line shows whether the hotkeys work again: it sends
            // "/battlepass" only once the input is closed.
            const SimRun run(json{{"steps", {{{"samp_input_open", true}}, {{"chat", c.line}}, {{"key", kB}}}}});
            EXPECT_EQ(SampCommands(run), c.sent) << c.line;
        }
    }

    TEST(HotkeysScenario, KeysSendTheirCommandsOnlyWhenNothingElseHasTheKeyboard)
    {
        struct Case
        {
            const char* name;
            json before;
            std::vector<std::string> sent;
        };
        const Case cases[] = {
            {"free", json::array(), {"/lock", "/lock", "/inv", "/battlepass"}},
            {"chat input open", {{{"samp_input_open", true}}}, {}},
            {"dialog shown", {{{"samp_dialog_open", true}}}, {}},
            {"menu open", {{{"menu", true}}}, {}},
            {"input closed again", {{{"samp_input_open", true}}, {{"samp_input_open", false}}},
             {"/lock", "/lock", "/inv", "/battlepass"}},
        };
        for (const Case& c : cases)
        {
            json steps = c.before;
            // L twice, then I, then B: with the keyboard free this gives two "/lock", one "/inv"
            // and one "/battlepass".
            for (int key : {kL, kL, kI, kB})
            {
                steps.push_back({{"key", key}});
            }
            const SimRun run(json{{"steps", steps}});
            EXPECT_EQ(SampCommands(run), c.sent) << c.name;
            // Consumed keys never reach SA:MP; the others do.
            EXPECT_EQ(KeyUpsSeenBySamp(run, kL), c.sent.empty() ? 2 : 0) << c.name;
        }
    }

    TEST(HotkeysScenario, DisabledLockKeyGoesOnToTheGame)
    {
        const SimRun run(json{{"files",
                               {{{"path", "appdata/Velmora/gtasa/settings.json"},
                                 {"content", R"({"Ge_LockHotkeyEnabled": false})"}}}},
                              {"steps", {{{"key", kL}}, {{"key", kI}}}}});
        EXPECT_EQ(SampCommands(run), (std::vector<std::string>{"/inv"}));
        EXPECT_EQ(KeyUpsSeenBySamp(run, kL), 1);
    }

    TEST(HotkeysScenario, KFlipsTheHotkeysPanelOnlyWithControl)
    {
        const SimRun run(json{{"steps",
                               {{{"key", kK}},
                                {{"frames", 1}},
                                {{"key_down", kControl}},
                                {{"key", kK}},
                                {{"key_up", kControl}},
                                {{"frames", 1}}}}});
        // K alone is passed on to SA:MP. With Control held it is consumed, so SA:MP sees only the
        // first release, and the panel switch is saved once, as off.
        EXPECT_EQ(KeyUpsSeenBySamp(run, kK), 1);
        const std::vector<json> saves = SavedSettings(run);
        ASSERT_EQ(saves.size(), 1u);
        EXPECT_EQ(saves[0]["Ui_ShowHotKeys"], false);
    }
}

namespace
{
    // A page call with its escapes undone: \u{...} back to UTF-8, \" and \\.
    std::string Unescape(const std::string& code)
    {
        std::string out;
        for (std::size_t i = 0; i < code.size(); ++i)
        {
            if (code[i] == '\\' && i + 2 < code.size() && code[i + 1] == 'u' && code[i + 2] == '{')
            {
                const std::size_t close = code.find('}', i);
                char32_t c = static_cast<char32_t>(std::stoul(code.substr(i + 3, close - i - 3), nullptr, 16));
                if (c < 0x80)
                {
                    out += static_cast<char>(c);
                }
                else if (c < 0x800)
                {
                    out += static_cast<char>(0xC0 | (c >> 6));
                    out += static_cast<char>(0x80 | (c & 0x3F));
                }
                else
                {
                    out += static_cast<char>(0xE0 | (c >> 12));
                    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (c & 0x3F));
                }
                // Jumping to the closing brace lets the loop's increment step past it.
                i = close;
            }
            else if (code[i] == '\\' && i + 1 < code.size())
            {
                out += code[++i];
            }
            else
            {
                out += code[i];
            }
        }
        return out;
    }

    std::vector<std::string> Notifications(const SimRun& run)
    {
        std::vector<std::string> calls;
        for (const std::string& code : MainPageCalls(run))
        {
            // rfind from position 0 matches only at the start, so this keeps the calls that begin
            // with the notification function.
            if (code.rfind("API.addNotification(", 0) == 0)
            {
                calls.push_back(Unescape(code));
            }
        }
        return calls;
    }

    TEST(HotkeysScenario, HintsAreShownOnceAndTogglesAnnounceTheNewState)
    {
        const SimRun run(json{{"steps",
                               {WaitForMainPage(),
                                {{"key", kL}},
                                {{"key", kL}},
                                {{"chat", "/togglelockhotkey"}},
                                {{"key", kL}},
                                {{"key", kI}},
                                {{"chat", "/toggleinvhotkey"}},
                                {{"key", kI}}}}});
        // The title as it appears inside the call, with its quotes.
        const std::string title = "\"Горячая клавиша\"";
        // The L hint, with 5000, comes only on the first press, and each toggle is announced with
        // 1000. Presses of a key that is already off add no notification.
        EXPECT_EQ(Notifications(run),
                  (std::vector<std::string>{
                      "API.addNotification(\"info\"," + title +
                          ",\"Вы можете отключить открытие/закрытие авто на клавишу L, введя команду "
                          "/togglelockhotkey\",5000)",
                      "API.addNotification(\"info\"," + title + ",\"Горячая клавиша L выключена\",1000)",
                      "API.addNotification(\"info\"," + title +
                          ",\"Вы можете отключить открытие инвентаря на клавишу I, введя команду /toggleinvhotkey\",5000)",
                      "API.addNotification(\"info\"," + title + ",\"Горячая клавиша I выключена\",1000)",
                  }));
        // Once a hotkey is off its key sends no command, so only the presses before each toggle
        // count.
        EXPECT_EQ(SampCommands(run), (std::vector<std::string>{"/lock", "/lock", "/inv"}));
    }

    TEST(HotkeysScenario, FirstPressOfADisabledKeyShowsTheOtherHint)
    {
        const SimRun run(json{{"files",
                               {{{"path", "appdata/Velmora/gtasa/settings.json"},
                                 {"content", R"({"Ge_LockHotkeyEnabled": false})"}}}},
                              {"steps", {WaitForMainPage(), {{"key", kL}}, {{"key", kL}}}}});
        // A key already off in the stored settings gets the hint on how to turn it back on, once
        // for the two presses.
        EXPECT_EQ(Notifications(run),
                  (std::vector<std::string>{"API.addNotification(\"info\",\"Горячая клавиша\",\"У вас выключена клавиша L. "
                                            "Вы можете включить открытие/закрытие авто на клавишу L, введя команду "
                                            "/togglelockhotkey\",5000)"}));
        EXPECT_TRUE(SampCommands(run).empty());
    }
}
