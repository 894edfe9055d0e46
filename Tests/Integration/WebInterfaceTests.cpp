// The main web interface with the real engine and the reference page: the
// controller that opens and shows it, the server's own interfaces, and the
// exported functions other modules use.
#include "Support/PageCalls.h"
#include "Support/SimRun.h"
#include "Support/SlowEngine.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
    using nlohmann::json;

    // Short alias for the main page's browser name. It is used as the "browser" of every page
    // step, and as the argument of exports that take a browser.
    constexpr const char* kMain = kMainPage;

    // Builds one scenario step as a single-key object of kind and value. For example,
    // Step("frames", 2) gives {"frames": 2}.
    json Step(const std::string& kind, json value)
    {
        return {{kind, std::move(value)}};
    }

    // Wraps the support library's main-page wait so it can sit in step lists beside Step and
    // Export.
    json WaitReady()
    {
        return WaitForMainPage();
    }

    // Builds a step that calls an exported function by name. The arguments default to an empty
    // array, so an export with no parameters is just Export("name"). Each call's outcome comes
    // back as an "export_result" record, which ExportResults reads.
    json Export(const std::string& name, json arguments = json::array())
    {
        return Step("call_export", {{"name", name}, {"args", std::move(arguments)}});
    }

    // The page is loaded and the server connected.
    json Connected(std::vector<json> more, json scenario = json::object())
    {
        // Order matters here. One frame runs, then the main page must be ready before the net game
        // is created, and one more frame passes before the caller's steps run.
        std::vector<json> steps = {Step("frames", 1), WaitReady(), Step("net_game", true), Step("frames", 1)};
        steps.insert(steps.end(), more.begin(), more.end());
        // These keys are set after the caller's scenario is taken, so any "samp_build" or "steps"
        // the caller passed are overwritten.
        scenario["samp_build"] = "0.3.7";
        scenario["steps"] = steps;
        return scenario;
    }

    // Produces two lower-case hex digits per byte. Reading through unsigned char keeps bytes above
    // 0x7F from being sign-extended, so byte 0xFF gives "ff".
    std::string Hex(const std::string& bytes)
    {
        std::string hex;
        for (const unsigned char c : bytes)
        {
            hex += fmt::format("{:02x}", c);
        }
        return hex;
    }

    // Produces four bytes, lowest first; for example, 100 yields 0x64, 0, 0, 0. The last shift
    // needs no mask, because a 32-bit value shifted right by 24 already fits in one byte.
    std::string Le32(std::uint32_t value)
    {
        return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                           static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
    }

    // The server's open (11) or event (12) message for an interface.
    json InterfaceMessage(int sub, const std::string& name, const std::string& parameters)
    {
        // The payload is a one-byte name length, then the name, then the already encoded
        // parameters, all turned into hex. The cast keeps only the low byte of the name's size, so
        // the length is right only for names shorter than 256 characters.
        return Step("custom_packet",
                    {{"sub", sub}, {"payload", Hex(std::string(1, static_cast<char>(name.size())) + name + parameters)}});
    }

    // Encodes an integer parameter as tag byte 0 followed by the value in four little-endian
    // bytes.
    std::string IntParameter(std::uint32_t value)
    {
        return std::string(1, '\0') + Le32(value);
    }

    // Encodes a text parameter as tag byte 4, then a four-byte little-endian length, then the
    // bytes exactly as given, with no conversion of code page.
    std::string TextParameter(const std::string& ansi)
    {
        return std::string(1, '\4') + Le32(static_cast<std::uint32_t>(ansi.size())) + ansi;
    }

    // A boolean true is the single tag byte 2 with no value bytes. The expected packet in the
    // click test shows false as the single byte 3.
    const std::string kTrue(1, '\2');

    // The shop as the page's example knows it: balance, title, open.
    json OpenShop()
    {
        // Sends balance 100, title "Shop" and true, in that order. These are the three values the
        // activate check in TheServerOpensDrivesAndClosesItsInterface expects, as
        // [["int",100],["string","Shop"],["bool",true]].
        return InterfaceMessage(11, "shop", IntParameter(100) + TextParameter("Shop") + kTrue);
    }

    // Counts only exact matches, so an expected call must agree with the recorded one character
    // for character, quoting and spacing included.
    std::ptrdiff_t CountOf(const std::vector<std::string>& calls, const std::string& call)
    {
        return std::count(calls.begin(), calls.end(), call);
    }

    // The custom packets the client sent (223 and what follows), as hex.
    // The server interfaces' custom packets (not voice chat's session
    // request, 223/14, which goes out on its own once the net game exists).
    std::vector<std::string> SentCustomPackets(const SimRun& run)
    {
        std::vector<std::string> sent;
        for (const json& record : run.Records("sent_packet"))
        {
            const std::string bytes = record["bytes"];
            // Only records whose hex starts with "df" are kept, since rfind at position 0 is a
            // prefix test. The voice chat request is dropped whether its hex is in lower or upper
            // case.
            if (bytes.rfind("df", 0) == 0 && bytes != "df0e" && bytes != "DF0E")
            {
                sent.push_back(bytes);
            }
        }
        return sent;
    }

    // Keeps the export results for one name in the order the calls ran, so index 0 is the first
    // call of that export.
    std::vector<json> ExportResults(const SimRun& run, const std::string& name)
    {
        std::vector<json> results;
        for (const json& record : run.Records("export_result"))
        {
            if (record["name"] == name)
            {
                results.push_back(record);
            }
        }
        return results;
    }

    TEST(WebInterface, CoinsFromTheServerAreShownByThePage)
    {
        // Custom packet 4 carries the coin amount. Two frames let it reach the page before the
        // page reads the #hud-coins element back through a "dom" event.
        const SimRun run(Connected({
            Step("custom_packet", {{"sub", 4}, {"payload", "dc050000"}}),
            Step("frames", 2),
            Step("page_eval", {{"browser", kMain}, {"code", "cef.emit('dom', document.querySelector('#hud-coins').textContent)"}}),
            Step("wait_event", {{"browser", kMain}, {"event", "dom"}}),
        }));
        ASSERT_EQ(run.ExitCode(), 0);
        // Exactly one call is expected, so the amount reaches the page once and is not repeated on
        // later frames.
        EXPECT_EQ(CountOf(MainPageCalls(run), "API.setPlayerCoins(1500)"), 1);
        bool shown = false;
        for (const json& record : run.Records("page_event"))
        {
            if (record["args"][0]["string"] == "dom")
            {
                std::string text = record["args"][1]["string"];
                // Digits grouped by the page: "1 500" with a (narrow) space.
                text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c < '0' || c > '9'; }),
                           text.end());
                // If several "dom" events arrive, the last one decides the result.
                shown = text == "1500";
            }
        }
        EXPECT_TRUE(shown);
    }

    TEST(WebInterface, TheServerOpensDrivesAndClosesItsInterface)
    {
        // The interface is opened, given one event, and closed by packet 13. A further event is
        // then sent after the close, and it must not reach the page.
        const SimRun run(Connected({
            OpenShop(),
            InterfaceMessage(12, "shop", IntParameter(0xFFFFFFFF)),
            Step("frames", 1),
            Step("custom_packet", {{"sub", 13}}),
            Step("frames", 1),
            // Closed: events go nowhere.
            InterfaceMessage(12, "shop", IntParameter(1)),
            Step("frames", 1),
        }));
        ASSERT_EQ(run.ExitCode(), 0);
        const auto calls = MainPageCalls(run);
        EXPECT_EQ(CountOf(calls, R"(API.activateServerInterface("shop",[["int",100],["string","Shop"],["bool",true]]))"), 1);
        EXPECT_EQ(CountOf(calls, R"(API.setPage("serverInterface"))"), 1);
        // 0xFFFFFFFF must reach the page as 4294967295 and not as -1, so the integer parameter is
        // read unsigned.
        EXPECT_EQ(CountOf(calls, R"(API.pushServerInterfaceEvent("shop",[["int",4294967295]]))"), 1);
        EXPECT_EQ(CountOf(calls, R"(API.pushServerInterfaceEvent("shop",[["int",1]]))"), 0);
        EXPECT_EQ(CountOf(calls, "API.deactivateServerInterface()"), 1);
        EXPECT_EQ(CountOf(calls, R"(API.setPage("interface"))"), 2); // the full push, then the close
        // The server closed it: it is not told so.
        EXPECT_TRUE(SentCustomPackets(run).empty());
        // The cursor came and went.
        const auto cursor = run.Records("samp_cursor");
        // At least two cursor records are required before front and back are compared, since a
        // single record would make them the same.
        ASSERT_GE(cursor.size(), 2u);
        // The cursor is put in mode 2 when the interface opens. The last record, mode 0 with hide
        // set, is the close taking it away.
        EXPECT_EQ(cursor.front()["mode"], 2);
        EXPECT_EQ(cursor.back()["mode"], 0);
        EXPECT_EQ(cursor.back()["hide"], true);
        EXPECT_EQ(run.Records("samp_player_input").size(), 1u);
    }

    // The page reports the first "buy" button's box once the shop is in its
    // document. The interface is opened by a script the client sends, which
    // the engine runs in its own time: on a busy machine a paint of the page
    // as it was can come before it, so a click waits for this instead.
    json ReportFirstBuyButton()
    {
        // The script polls every 10 ms until a buy button exists. Left and top are floored while
        // right and bottom are ceiled, so the integer box contains the whole button.
        return Step("page_eval",
                    {{"browser", kMain},
                     {"code", "(async () => {"
                              " while (!document.querySelector('.shop-buy')) await new Promise(r => setTimeout(r, 10));"
                              " const box = document.querySelector('.shop-buy').getBoundingClientRect();"
                              " cef.emit('shop-button', Math.floor(box.left), Math.floor(box.top),"
                              " Math.ceil(box.right), Math.ceil(box.bottom));"
                              "})()"}});
    }

    TEST(WebInterface, AClickOnTheShopSendsItsTypedEventToTheServer)
    {
        // This fixed point is meant to fall on the first buy button. The test checks it against
        // the box the page reports, rather than assuming it.
        constexpr int kX = 439;
        constexpr int kY = 189;
        // Game state 9 is the state under which the main browser stops being hidden, as
        // TheInterfaceIsShownOnceTheGameIsPlayedAndOnlyOnce shows. The box report and a fresh
        // paint come before the press and release, so the click lands on the painted shop.
        const SimRun run(Connected({
            Step("game_state", 9),
            OpenShop(),
            ReportFirstBuyButton(),
            Step("wait_event", {{"browser", kMain}, {"event", "shop-button"}}),
            Step("wait_paint", {{"browser", kMain}}),
            Step("mouse", {{"button", "left"}, {"x", kX}, {"y", kY}, {"down", true}}),
            Step("mouse", {{"button", "left"}, {"x", kX}, {"y", kY}, {"down", false}}),
            Step("wait_event", {{"browser", kMain}, {"event", "srvint:sendEvent"}}),
            Step("frames", 2),
        }));
        ASSERT_EQ(run.ExitCode(), 0);
        // The click lands on the first item's button.
        bool reported = false;
        for (const json& record : run.Records("page_event"))
        {
            if (record["args"][0]["string"] == "shop-button")
            {
                reported = true;
                const json& args = record["args"];
                // Together these four checks require left ≤ x < right and top ≤ y < bottom, so the
                // point lies inside the reported box.
                EXPECT_LE(args[1]["int"].get<int>(), kX);
                EXPECT_LE(args[2]["int"].get<int>(), kY);
                EXPECT_GT(args[3]["int"].get<int>(), kX);
                EXPECT_GT(args[4]["int"].get<int>(), kY);
            }
        }
        EXPECT_TRUE(reported);
        // 223, 12, "buy", then int 1, float 2.5, false and the text "Хлеб" in
        // the ANSI code page.
        const std::string expected = "df0c03627579" "0001000000" "0100002040" "03" "0404000000d5ebe5e1";
        EXPECT_EQ(SentCustomPackets(run), std::vector<std::string>{expected});
    }

    TEST(WebInterface, EscapeClosesTheInterfaceUnlessTheMenuIsOpen)
    {
        // The first Escape comes while the menu is open, the second closes the shop, and the third
        // comes after it is already closed.
        const SimRun run(Connected({
            OpenShop(),
            Step("menu", true),
            Step("key", 27),
            Step("frames", 1),
            Step("menu", false),
            Step("key", 27),
            Step("frames", 1),
            // Closed already: Escape is the game's again.
            Step("key", 27),
            Step("frames", 1),
        }));
        ASSERT_EQ(run.ExitCode(), 0);
        // Only one close packet is sent. The Escape pressed during the menu and the one pressed
        // after closing send nothing.
        EXPECT_EQ(SentCustomPackets(run), std::vector<std::string>{"df0d"});
        const auto calls = MainPageCalls(run);
        EXPECT_EQ(CountOf(calls, "API.deactivateServerInterface()"), 1);
        EXPECT_EQ(CountOf(calls, R"(API.setPage("interface"))"), 2);
        // The Escape that closed it never reached SA:MP; the others did.
        std::size_t escapesToSamp = 0;
        for (const json& record : run.Records("samp_wndproc"))
        {
            // 0x101 is the Windows key-up message and 27 is the Escape key code.
            escapesToSamp += record["msg"] == 0x101 && record["wparam"] == 27 ? 1 : 0;
        }
        // Two Escapes reach SA:MP: the one pressed while the menu was open and the one pressed
        // after the close.
        EXPECT_EQ(escapesToSamp, 2u);
    }

    TEST(WebInterface, ThePageClosesTheInterfaceAndMalformedEventsSendNothing)
    {
        // Two malformed sends are tried, one whose parameter argument is a plain number and one
        // whose name is a number; neither may produce an event packet. The page's own close then
        // follows.
        const SimRun run(Connected({
            OpenShop(),
            Step("page_eval", {{"browser", kMain}, {"code", R"(cef.emit("srvint:sendEvent", "buy", 3))"}}),
            Step("wait_event", {{"browser", kMain}, {"event", "srvint:sendEvent"}}),
            Step("page_eval", {{"browser", kMain}, {"code", R"(cef.emit("srvint:sendEvent", 5))"}}),
            Step("wait_event", {{"browser", kMain}, {"event", "srvint:sendEvent"}}),
            Step("page_eval", {{"browser", kMain}, {"code", R"(cef.emit("srvint:close"))"}}),
            Step("wait_event", {{"browser", kMain}, {"event", "srvint:close"}}),
            Step("frames", 2),
        }));
        ASSERT_EQ(run.ExitCode(), 0);
        EXPECT_TRUE(run.HasLog("  [2] vtype is not list!"));
        // A close from the page is reported to the server, unlike the server's own close in
        // TheServerOpensDrivesAndClosesItsInterface.
        EXPECT_EQ(SentCustomPackets(run), std::vector<std::string>{"df0d"});
        EXPECT_EQ(CountOf(MainPageCalls(run), "API.deactivateServerInterface()"), 1);
    }

    TEST(WebInterface, TheCursorStaysWhileAnyHolderKeepsIt)
    {
        // Another holder keeps the cursor while Escape closes the shop. The clock step marks the
        // moment before that hold is released.
        const SimRun run(Connected({
            OpenShop(),
            Step("cursor", {{"holder", "Other"}, {"hold", true}}),
            Step("key", 27),
            Step("frames", 2),
            Step("clock", true),
            Step("cursor", {{"holder", "Other"}, {"hold", false}}),
            Step("frames", 1),
        }));
        ASSERT_EQ(run.ExitCode(), 0);
        const auto cursor = run.Records("samp_cursor");
        ASSERT_FALSE(cursor.empty());
        // Shown again every frame while held, hidden once at the end.
        std::size_t hidden = 0;
        for (const json& record : cursor)
        {
            hidden += record["mode"] == 0 ? 1 : 0;
        }
        // Only one hide may occur, so closing the shop while the other holder keeps the cursor
        // must not hide it.
        EXPECT_EQ(hidden, 1u);
        EXPECT_EQ(cursor.back()["mode"], 0);
        // Player input comes back only after the clock mark, that is, once the last holder let go.
        EXPECT_GT(run.IndexOfFirst("samp_player_input"), run.IndexOfFirst("clock"));
        // Escape still closed the interface even though the cursor was held elsewhere.
        EXPECT_EQ(SentCustomPackets(run), std::vector<std::string>{"df0d"});
    }

    TEST(WebInterface, TheSpeedometerStyleCommand)
    {
        // Style 2 is valid. 0 and 4 fall outside 1 to 3 and give the chat error line, while "abc"
        // and the overflowing number fail while parsing and are logged instead.
        const SimRun run(Connected({
            Step("chat", "/speedostyle 2"),
            Step("chat", "/speedostyle 0"),
            Step("chat", "/speedostyle 4"),
            Step("chat", "/speedostyle abc"),
            Step("chat", "/speedostyle 99999999999"),
            Step("frames", 2),
        }));
        ASSERT_EQ(run.ExitCode(), 0);
        EXPECT_EQ(CountOf(MainPageCalls(run), "API.setSpeedometerType(2)"), 1);
        std::size_t errors = 0;
        for (const json& record : run.Records("samp_chat_line"))
        {
            errors += record["text"] == "Неверный стиль (/speedostyle [от 1 до 3 включительно])" ? 1 : 0;
        }
        // Two errors are expected, one each for 0 and 4; the two unparsable values go to the log
        // instead.
        EXPECT_EQ(errors, 2u);
        EXPECT_TRUE(run.HasLog(R"(Chat command "speedostyle" failed: invalid stoul argument)"));
        EXPECT_TRUE(run.HasLog(R"(Chat command "speedostyle" failed: stoul argument out of range)"));
        json settings;
        for (const json& record : run.Records("file_written"))
        {
            const std::string path = record["path"];
            // 13 is the length of "settings.json". If the file is written more than once, the last
            // write is the one checked.
            if (path.size() >= 13 && path.substr(path.size() - 13) == "settings.json")
            {
                settings = json::parse(record["content"].get<std::string>());
            }
        }
        // The default of 0 makes a missing key fail the check rather than pass it.
        EXPECT_EQ(settings.value("Ui_SpeedometerType", 0), 2);
        // No command went to the server.
        EXPECT_TRUE(run.Records("samp_command").empty());
    }

    TEST(WebInterface, TheMainPageAddressFollowsTheSwitch)
    {
        // Another module waiting for the engine (and a moment more) is a wait
        // for the main browser's creation, whose page is not served here.
        const SimRun local(json{{"command_line", "gta_sa.exe Player@127.0.0.1@7777@ --vlm-localhostui"},
                                {"steps", json::array({Step("open_browser", {{"name", "W"}, {"url", "about:blank"}}),
                                                       Step("wait_ms", 500)})}});
        EXPECT_TRUE(local.HasLog(R"(Creating main UI browser from "http://localhost:3000/")"));
        const SimRun files(json{{"steps", json::array({WaitReady()})}});
        bool found = false;
        for (const std::string& line : files.LogTexts())
        {
            if (line.rfind("Creating main UI browser from \"file:///", 0) == 0)
            {
                // If more than one matching line appears, the last one decides the result.
                found = line.ends_with("/VELMORA/ui/index.html\"");
            }
        }
        EXPECT_TRUE(found);
        EXPECT_TRUE(files.HasLog("JavaScript has been loaded"));
    }

    TEST(WebInterface, TheInterfaceIsShownOnceTheGameIsPlayedAndOnlyOnce)
    {
        // The run starts in state 8, where the browser is hidden. State then goes 9, 8, 9, and the
        // UI must be displayed once despite the two entries into 9.
        const SimRun run(json{{"game_state", 8},
                              {"steps", json::array({
                                            WaitReady(),
                                            Step("frames", 3),
                                            Export("VLM_CefIsBrowserHidden", {kMain}),
                                            Step("game_state", 9),
                                            Step("frames", 2),
                                            Step("game_state", 8),
                                            Step("frames", 2),
                                            Step("game_state", 9),
                                            Step("frames", 2),
                                            Export("VLM_CefIsBrowserHidden", {kMain}),
                                        })}});
        ASSERT_EQ(run.ExitCode(), 0);
        const auto hidden = ExportResults(run, "VLM_CefIsBrowserHidden");
        ASSERT_EQ(hidden.size(), 2u);
        EXPECT_EQ(hidden[0]["result"], true);
        EXPECT_EQ(hidden[1]["result"], false);
        const auto lines = run.LogTexts();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Displaying UI"), 1);
        // The UI is displayed only after the page's JavaScript has been loaded.
        EXPECT_GT(run.IndexOfLog("Displaying UI"), run.IndexOfLog("JavaScript has been loaded"));
    }

    TEST(WebInterface, ExportsBeforeAndAfterTheEngineIsReady)
    {
        // Keeps the engine from being ready at once, so the exports before WaitReady run against
        // an engine that is not yet ready.
        const SlowEngine slow(3);
        const SimRun run(json{{"steps", json::array({
                                            Export("VLM_IsCefReady"),
                                            Export("VLM_CefCreateBrowser", {"Early", "about:blank", 2}),
                                            Export("VLM_UI_GetPlayerMoney"),
                                            Export("VLM_UI_GetPlayerCoins"),
                                            Export("VLM_UI_GetLoginError", {0}),
                                            Export("VLM_UI_GetLoginError", {1}),
                                            WaitReady(),
                                            Export("VLM_IsCefReady"),
                                            Export("VLM_CefCreateBrowser", {"Late", "about:blank", 2}),
                                            Export("VLM_CefBrowserGetZIndex", {"Late"}),
                                            Export("VLM_CefIsBrowserHidden", {"Late"}),
                                            Export("VLM_ShowNotification", {1, "Ошибка", "Нет связи", 2000}),
                                            Export("VLM_NoSuchThing"),
                                        })}});
        ASSERT_EQ(run.ExitCode(), 0);
        const auto ready = ExportResults(run, "VLM_IsCefReady");
        ASSERT_EQ(ready.size(), 2u);
        EXPECT_EQ(ready[0]["result"], false);
        EXPECT_EQ(ready[1]["result"], true);
        const auto created = ExportResults(run, "VLM_CefCreateBrowser");
        ASSERT_EQ(created.size(), 2u);
        // A browser requested before the engine is ready is not created: the result is null and a
        // log line records the attempt.
        EXPECT_TRUE(created[0]["result"].is_null());
        EXPECT_EQ(created[1]["result"], "Late");
        EXPECT_TRUE(run.HasLog(R"(Trying to create CEFBrowser with url "about:blank" while CEF is not ready yet)"));
        EXPECT_EQ(ExportResults(run, "VLM_UI_GetPlayerMoney")[0]["result"], 67);
        EXPECT_EQ(ExportResults(run, "VLM_UI_GetPlayerCoins")[0]["result"], 42);
        const auto loginError = ExportResults(run, "VLM_UI_GetLoginError");
        ASSERT_EQ(loginError.size(), 2u);
        // Both calls return 1. Argument 0 yields no buffer, and argument 1 yields an empty one.
        EXPECT_EQ(loginError[0]["result"], 1);
        EXPECT_TRUE(loginError[0]["buffer"].is_null());
        EXPECT_EQ(loginError[1]["result"], 1);
        EXPECT_EQ(loginError[1]["buffer"], "");
        EXPECT_EQ(ExportResults(run, "VLM_CefBrowserGetZIndex")[0]["result"], 2);
        EXPECT_EQ(ExportResults(run, "VLM_CefIsBrowserHidden")[0]["result"], true);
        EXPECT_EQ(CountOf(MainPageCalls(run), R"(API.addNotification("error","\u{41E}\u{448}\u{438}\u{431}\u{43A}\u{430}","\u{41D}\u{435}\u{442} \u{441}\u{432}\u{44F}\u{437}\u{438}",2000))"), 1);
        // An unknown export yields an error in its result record, and the run itself still exits
        // with code 0.
        EXPECT_TRUE(ExportResults(run, "VLM_NoSuchThing")[0].contains("error"));
    }

    TEST(WebInterface, ThePageEndsTheGameOnTheNextFrame)
    {
        const SimRun run(json{{"steps", json::array({
                                            WaitReady(),
                                            Step("page_eval", {{"browser", kMain}, {"code", "cef.emit('game:exit')"}}),
                                            Step("wait_event", {{"browser", kMain}, {"event", "game:exit"}}),
                                            Step("frames", 1),
                                            Step("clock", true),
                                        })}});
        // Leaving through the page's exit event still gives exit code 0.
        EXPECT_EQ(run.ExitCode(), 0);
        ASSERT_EQ(run.Records("exit").size(), 1u);
        EXPECT_EQ(run.Records("exit")[0]["how"], "exit");
        // The game thread ended it: nothing after that frame ran.
        EXPECT_TRUE(run.Records("clock").empty());
    }
}
