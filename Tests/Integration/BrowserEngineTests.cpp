// The browser engine in the simulated game, with the real engine: pages drawn
// over the game, script run in them, their events, input, the menu, device
// resets, and the engine's start and end.
#include "Host/Sim/Render/PngCodec.h"
#include "Support/SimRun.h"
#include "Support/SlowEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    using nlohmann::json;

    // The client's log lines name this browser as [CEFBrowser "T"], which the log checks below
    // match.
    constexpr const char* kBrowser = "T";
    // Relative to the game folder; PageFile stores the page at game/ followed by this path.
    constexpr const char* kPagePath = "VELMORA/ui/test.html";

    // A page for the tests: SafeEval, a panel at (20, 20)-(120, 70) in solid
    // green, a half-transparent red square at (200, 20)-(250, 70), and every
    // key, press and release reported through the bridge.
    constexpr const char* kTestPage = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
html, body { margin: 0; background: transparent; }
#panel { position: absolute; left: 20px; top: 20px; width: 100px; height: 50px; background: rgb(0, 200, 0); }
#glass { position: absolute; left: 200px; top: 20px; width: 50px; height: 50px; background: rgba(255, 0, 0, 0.5); }
</style><script>
function SafeEval(code) { return (0, eval)(code); }
function show(text) { cef.emit('shown', text); }
addEventListener('keydown', (e) => cef.emit('keydown', e.key, e.keyCode));
addEventListener('keypress', (e) => cef.emit('keypress', e.key));
addEventListener('mousedown', (e) => cef.emit('mousedown', e.button, e.detail, e.clientX, e.clientY));
addEventListener('mouseup', (e) => cef.emit('mouseup', e.button, e.detail));
addEventListener('load', () => cef.emit('loaded'));
// A document loaded again by the reload test reports itself until the test
// answers: what a page sends in its first moments can be lost on a busy
// machine while the engine moves to the new document.
if (sessionStorage.getItem('reloaded')) {
  const again = setInterval(() => window.answered ? clearInterval(again) : cef.emit('again'), 50);
}
</script></head><body><div id="panel"></div><div id="glass"></div></body></html>)html";

    // One scenario step: an object whose only key is the step kind and whose value holds the
    // step's arguments.
    json Step(const std::string& kind, json value)
    {
        return {{kind, std::move(value)}};
    }

    // A file the run places in its game folder before it starts.
    json PageFile()
    {
        return {{"path", std::string("game/") + kPagePath}, {"content", kTestPage}};
    }

    // A run with the test page open in a shown browser that has painted.
    json OpenedPage(std::vector<json> more, json scenario = json::object())
    {
        // One frame runs before the browser is opened. The browser is then shown, and the run
        // waits for the page's load event and a paint, so the caller's steps start on a page that
        // has drawn.
        std::vector<json> steps = {
            Step("frames", 1),
            Step("open_browser", {{"name", kBrowser}, {"url", kPagePath}}),
            Step("browser_hidden", {{"browser", kBrowser}, {"hidden", false}}),
            Step("wait_event", {{"browser", kBrowser}, {"event", "loaded"}}),
            Step("wait_paint", {{"browser", kBrowser}}),
        };
        steps.insert(steps.end(), more.begin(), more.end());
        // The page file and the step list overwrite any "files" or "steps" the caller gave; other
        // keys, such as "background", pass through.
        scenario["files"] = json::array({PageFile()});
        scenario["steps"] = steps;
        return scenario;
    }

    // Waits in real time for the page's events to arrive.
    json Settle(int ms = 400)
    {
        // Counts milliseconds of real time, not frames.
        return Step("wait_ms", ms);
    }

    // The game draws frames until the pixel (x, y) of what it presents is
    // within `tolerance` of `rgba`.
    json PixelWait(int x, int y, std::array<int, 4> rgba, int tolerance = 0)
    {
        // A wait that gives up does not fail the run; it leaves a wait_pixel record with an
        // "error" key, which the tests check.
        return Step("wait_pixel", {{"x", x}, {"y", y}, {"rgba", rgba}, {"tolerance", tolerance}});
    }

    // Everything sent to the page before has reached it and its events
    // have come back: the page answers a script sent after them.
    std::vector<json> Sync()
    {
        // The 'sync' event answers a script sent after everything before it, so once it arrives
        // the earlier input and scripts have been handled and their events recorded.
        return {Step("page_eval", {{"browser", kBrowser}, {"code", "cef.emit('sync')"}}),
                Step("wait_event", {{"browser", kBrowser}, {"event", "sync"}})};
    }

    std::vector<json> With(std::vector<json> steps, const std::vector<json>& more)
    {
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    }

    // The run's last log lines, to show when it did not end as expected.
    std::string LogTail(const SimRun& run)
    {
        const std::vector<std::string> lines = run.LogTexts();
        std::string tail;
        // Starts 20 lines from the end, or at 0 when there are fewer lines, so the unsigned
        // subtraction never wraps.
        for (std::size_t i = lines.size() > 20 ? lines.size() - 20 : 0; i < lines.size(); ++i)
        {
            tail += lines[i] + "\n";
        }
        return tail;
    }

    std::vector<json> EventsNamed(const SimRun& run, const std::string& name)
    {
        std::vector<json> events;
        // Keeps the argument lists of page events whose first argument is the string `name`. An
        // event with no arguments, or whose first argument is not a string, never matches a
        // non-empty name.
        for (const json& record : run.Records("page_event"))
        {
            const json& args = record["args"];
            if (!args.empty() && args[0].value("string", "") == name)
            {
                events.push_back(args);
            }
        }
        return events;
    }

    std::array<std::uint8_t, 4> Pixel(const host::sim::png::Image& image, std::uint32_t x, std::uint32_t y)
    {
        // Pixels are 4 RGBA bytes each, stored row after row. At a width of 800, pixel (60, 40)
        // starts at byte (40 × 800 + 60) × 4 = 128240.
        const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
        return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
    }

    host::sim::png::Image Screenshot(const SimRun& run, std::size_t index = 0)
    {
        // Takes the index-th screenshot of the run in step order and reads the PNG back from the
        // path that step recorded.
        const std::vector<json> shots = run.Records("screenshot");
        EXPECT_GT(shots.size(), index);
        const auto image = host::sim::png::Read(shots.at(index)["path"].get<std::string>());
        EXPECT_TRUE(image);
        return *image;
    }

    // The scenario's background #101820 is RGB (16, 24, 32), the value the checks expect wherever
    // the page shows nothing.
    TEST(BrowserEngine, ThePageIsDrawnOverTheGameAndTransparentWhereItHasNoBackground)
    {
        // The engine's first paints may come before the page has anything
        // on it, and its square may come after the panel: the game draws
        // frames until both show (or the waits give up) before the
        // screenshot.
        SimRun run(OpenedPage({PixelWait(60, 40, {0, 200, 0, 255}),
                               PixelWait(225, 45, {(255 + 0x10) / 2, 0x18 / 2, 0x20 / 2, 255}, 3),
                               Step("screenshot", "page.png")},
                              {{"background", "#101820"}}));
        ASSERT_EQ(run.ExitCode(), 0) << LogTail(run);
        ASSERT_TRUE(run.HasLog("CEF is ready"));
        // Each pixel wait must have seen its colour rather than given up.
        for (const json& wait : run.Records("wait_pixel"))
        {
            EXPECT_FALSE(wait.contains("error")) << wait.dump();
        }
        const auto image = Screenshot(run);
        // The panel's colour on the panel, the game's where the page has
        // nothing.
        EXPECT_EQ(Pixel(image, 60, 40), (std::array<std::uint8_t, 4>{0, 200, 0, 255}));
        // (400, 300) lies outside both the panel and the square, where the page is transparent.
        EXPECT_EQ(Pixel(image, 400, 300), (std::array<std::uint8_t, 4>{0x10, 0x18, 0x20, 255}));
        // Half red over the game: straight alpha blended once, not darkened.
        const auto glass = Pixel(image, 225, 45);
        // Half of red 255 plus half of the background's 16 gives (255 + 16) / 2 = 135; green and
        // blue halve 24 and 32 to 12 and 16.
        EXPECT_NEAR(glass[0], (255 + 0x10) / 2, 3);
        EXPECT_NEAR(glass[1], 0x18 / 2, 3);
        EXPECT_NEAR(glass[2], 0x20 / 2, 3);
    }

    TEST(BrowserEngine, TheBridgeConvertsEveryKindOfValue)
    {
        // In the first emit, the value 4294967295 is outside the 32-bit signed range, and the
        // object and null have no list form.
        SimRun run(OpenedPage({
            Step("page_eval", {{"browser", kBrowser},
                               {"code", "cef.emit('x', 1, 1.5, 4294967295, true, 't', [1, [2, 'a']], {a: 1}, null)"}}),
            Step("page_eval", {{"browser", kBrowser}, {"code", "cef.emit()"}}),
            Step("page_eval", {{"browser", kBrowser}, {"code", "cef.emit('three', 3.0, -0, 2147483648, -2147483649)"}}),
            // A child frame has its own bridge; its events come as the page's.
            Step("page_eval", {{"browser", kBrowser},
                               {"code", "const f = document.createElement('iframe'); "
                                        "f.srcdoc = '<script>cef.emit(\"child\", 7)</script>'; document.body.appendChild(f)"}}),
            Step("wait_event", {{"browser", kBrowser}, {"event", "child"}}),
            Settle(),
        }));
        ASSERT_EQ(run.ExitCode(), 0) << LogTail(run);
        const std::vector<json> x = EventsNamed(run, "x");
        ASSERT_EQ(x.size(), 1u);
        // Each argument, the event name included, comes back as a one-key object naming its kind.
        // 4294967295 wraps to the int -1, both the object {a: 1} and null come back as null, and
        // nested arrays become nested lists.
        EXPECT_EQ(x[0], json::parse(R"([{"string":"x"},{"int":1},{"double":1.5},{"int":-1},{"bool":true},
            {"string":"t"},{"list":[{"int":1},{"list":[{"int":2},{"string":"a"}]}]},{"null":null},{"null":null}])"));
        const std::vector<json> three = EventsNamed(run, "three");
        ASSERT_EQ(three.size(), 1u);
        // 3.0 comes back as an int, -0 as the double 0.0, and 2147483648 wraps to the int
        // -2147483648. -2147483649 lies below that range and stays a double.
        EXPECT_EQ(three[0], json::parse(R"([{"string":"three"},{"int":3},{"double":0.0},{"int":-2147483648},
            {"double":-2147483649.0}])"));
        // No arguments: an empty list, an empty event name, and the warning.
        bool empty = false;
        // The emit with no arguments leaves a record whose args are an empty list.
        for (const json& record : run.Records("page_event"))
        {
            empty = empty || record["args"] == json::array();
        }
        EXPECT_TRUE(empty);
        // No handler is registered for either event, so both are warned about by name; the empty
        // name shows as "".
        EXPECT_TRUE(run.HasLog(R"([CEFBrowser "T"] WARNING: Received CEF event without a handlers: "")"));
        EXPECT_TRUE(run.HasLog(R"([CEFBrowser "T"] WARNING: Received CEF event without a handlers: "x")"));
        const std::vector<json> child = EventsNamed(run, "child");
        ASSERT_EQ(child.size(), 1u);
        // The child frame's argument, 7, is the entry after the name.
        EXPECT_EQ(child[0][1]["int"], 7);
    }

    TEST(BrowserEngine, DebugLogTakesOnlyAStringAndAReplacedBridgeComesBackWithTheNextDocument)
    {
        // The reloaded page keeps emitting 'again' every 50 ms until window.answered is set, so an
        // event sent while the engine moves to the new document can be lost without the wait
        // failing.
        SimRun run(OpenedPage({
            Step("page_eval", {{"browser", kBrowser}, {"code", "cef.emit('debug:log', 'hello from the page')"}}),
            Step("page_eval", {{"browser", kBrowser}, {"code", "cef.emit('debug:log', 42)"}}),
            Step("page_eval", {{"browser", kBrowser}, {"code", "window.cef = {emit() {}}; cef.emit('lost')"}}),
            Step("page_eval", {{"browser", kBrowser}, {"code", "sessionStorage.setItem('reloaded', '1'); location.reload()"}}),
            Step("wait_event", {{"browser", kBrowser}, {"event", "again"}}),
            Step("page_eval", {{"browser", kBrowser}, {"code", "window.answered = true; cef.emit('back')"}}),
            Step("wait_event", {{"browser", kBrowser}, {"event", "back"}}),
        }));
        ASSERT_EQ(run.ExitCode(), 0) << LogTail(run);
        // A string argument to debug:log is logged with a JS: prefix.
        EXPECT_TRUE(run.HasLog(R"([CEFBrowser "T"] JS: hello from the page)"));
        // The number: handled, nothing logged, no warning.
        EXPECT_EQ(EventsNamed(run, "debug:log").size(), 2u);
        for (const std::string& line : run.LogTexts())
        {
            EXPECT_EQ(line.find("JS: 42"), std::string::npos);
            EXPECT_EQ(line.find("handlers: \"debug:log\""), std::string::npos);
        }
        // Once the page replaces window.cef, its emit goes nowhere.
        EXPECT_TRUE(EventsNamed(run, "lost").empty());
        // The new document's bridge works: the page that replaced it is gone.
        EXPECT_FALSE(EventsNamed(run, "again").empty());
        EXPECT_EQ(EventsNamed(run, "back").size(), 1u);
    }

    TEST(BrowserEngine, HostilePageEventsNeitherCrashNorBlockTheGame)
    {
        SimRun run(OpenedPage({
            // A thousand levels of lists, refused whole.
            Step("page_eval", {{"browser", kBrowser},
                               {"code", "let a = []; for (let i = 0; i < 1000; ++i) a = [a]; cef.emit('deep', a)"}}),
            // Ten megabytes of text, kept whole.
            Step("page_eval", {{"browser", kBrowser}, {"code", "cef.emit('big', 'x'.repeat(10 * 1024 * 1024))"}}),
            // An event name that is not well-formed UTF-16.
            Step("page_eval", {{"browser", kBrowser}, {"code", "cef.emit('bad\\ud800name')"}}),
            // A flood: each event is logged as unhandled and traced, which
            // takes its time on a loaded machine; the game's frames go on.
            Step("page_eval", {{"browser", kBrowser}, {"code", "for (let i = 0; i < 5000; ++i) cef.emit('flood', i)"}}),
            Step("frames", 30),
            Step("page_eval", {{"browser", kBrowser}, {"code", "cef.emit('after')"}}),
            Step("wait_event", {{"browser", kBrowser}, {"event", "after"}, {"timeout_ms", 120000}}),
        }));
        ASSERT_EQ(run.ExitCode(), 0) << LogTail(run);
        // The last frames record shows all 30 frames were drawn while the flood was handled.
        EXPECT_EQ(run.Records("frames").back()["count"], 30);
        // The thousand-deep list is refused whole, so no 'deep' event appears at all.
        EXPECT_TRUE(EventsNamed(run, "deep").empty());
        bool refused = false;
        for (const std::string& line : run.LogTexts())
        {
            // rfind at position 0 matches only at the start of a line, so this checks for a
            // prefix, and the nesting limit text may appear anywhere after it.
            refused = refused || (line.rfind(R"(Dropped an event of the page of "T" ()", 0) == 0 &&
                                  line.find("lists nest deeper than 64 levels") != std::string::npos);
        }
        EXPECT_TRUE(refused);
        const std::vector<json> big = EventsNamed(run, "big");
        ASSERT_EQ(big.size(), 1u);
        // 10 × 1024 × 1024 = 10485760 characters of 'x', all of them kept.
        EXPECT_EQ(big[0][1]["string"].get<std::string>().size(), 10u * 1024 * 1024);
        // The lone surrogate in the name arrives as the UTF-8 bytes of the replacement character.
        EXPECT_EQ(EventsNamed(run, "bad\xEF\xBF\xBDname").size(), 1u);
        // Every one of the 5000 flood events arrives. 'after' is sent behind them and is waited on
        // for up to 120 s.
        EXPECT_EQ(EventsNamed(run, "flood").size(), 5000u);
        EXPECT_EQ(EventsNamed(run, "after").size(), 1u);
    }

    TEST(BrowserEngine, ACCallbackTakesEveryEventBeforeTheNamedHandlers)
    {
        SimRun run(OpenedPage({
            Step("js_callback", {{"browser", kBrowser}, {"on", true}}),
            Step("page_eval", {{"browser", kBrowser}, {"code", "cef.emit('debug:log', 'to the callback')"}}),
            Step("page_eval", {{"browser", kBrowser}, {"code", "cef.emit('unknown', 5)"}}),
            Step("wait_event", {{"browser", kBrowser}, {"event", "unknown"}}),
            Step("js_callback", {{"browser", kBrowser}, {"on", false}}),
            Step("page_eval", {{"browser", kBrowser}, {"code", "cef.emit('debug:log', 'to the handler'); cef.emit('done')"}}),
            Step("wait_event", {{"browser", kBrowser}, {"event", "done"}}),
        }));
        ASSERT_EQ(run.ExitCode(), 0) << LogTail(run);
        // One record for each event sent while the callback was on, and none after it was turned
        // off.
        const std::vector<json> calls = run.Records("js_callback");
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0]["event"], "debug:log");
        EXPECT_EQ(calls[0]["payload"], "to the callback");
        // A payload that is not a string reads as empty text.
        EXPECT_EQ(calls[1]["event"], "unknown");
        EXPECT_EQ(calls[1]["payload"], "");
        // "Got C cef event" marks the callback's path; the missing JS: line shows the named
        // debug:log handler did not run.
        EXPECT_TRUE(run.HasLog(R"([CEFBrowser "T"] Got C cef event "debug:log")"));
        EXPECT_FALSE(run.HasLog(R"([CEFBrowser "T"] JS: to the callback)"));
        // With the callback on, an event that has no named handler is not warned about either.
        EXPECT_FALSE(run.HasLog(R"([CEFBrowser "T"] WARNING: Received CEF event without a handlers: "unknown")"));
        // Without the callback the named handler is back.
        EXPECT_TRUE(run.HasLog(R"([CEFBrowser "T"] JS: to the handler)"));
        EXPECT_TRUE(run.HasLog(R"([CEFBrowser "T"] Got cef event "debug:log")"));
    }

    TEST(BrowserEngine, AnEngineThatCannotStartEndsTheProcessThroughTheCrashHandler)
    {
        // Something that is no program in the sub-process program's place.
        SimRun run(json{{"files", json::array({{{"path", "game/VELMORA/bin/CEF/uihost.exe"}, {"content", "not a program"}}})},
                        {"steps", json::array({Step("frames", 1)})}});
        // Replacing the engine's sub-process program with text makes initialization fail with
        // error code 1, and the process exits non-zero.
        EXPECT_NE(run.ExitCode(), 0);
        EXPECT_TRUE(run.HasLog("Initializing CEF..."));
        EXPECT_TRUE(run.HasLog("Failed to initialize CEF! Error code: 1"));
        EXPECT_FALSE(run.HasLog("CEF initialized"));
        bool crashed = false;
        for (const std::string& line : run.LogTexts())
        {
            // The crash handler's line may sit anywhere in the log, so each line is searched.
            crashed = crashed || line.find("CEF initialization failed") != std::string::npos;
        }
        EXPECT_TRUE(crashed);
    }

    TEST(BrowserEngine, ScriptFromNativeCodeReachesSafeEvalUnchanged)
    {
        // The text must survive two rounds of quoting: json dump makes the JavaScript string
        // literal for show, and the client then wraps the whole script in SafeEval("...").
        const std::string text = "quote \" backslash \\ newline \n tab \t Кириллица";
        SimRun run(OpenedPage({
            Step("browser_js", {{"browser", kBrowser}, {"code", "show(" + json(text).dump() + ")"}}),
            Step("wait_event", {{"browser", kBrowser}, {"event", "shown"}}),
        }));
        ASSERT_EQ(run.ExitCode(), 0) << LogTail(run);
        const std::vector<json> shown = EventsNamed(run, "shown");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0][1]["string"], text);
        // The main interface's page gets the client's calls too.
        std::vector<json> scripts;
        // Filtered by browser, since the main interface's page also gets scripts from the client.
        for (const json& record : run.Records("js"))
        {
            if (record["browser"] == kBrowser)
            {
                scripts.push_back(record);
            }
        }
        ASSERT_EQ(scripts.size(), 1u);
        // A prefix check: the client's call starts with SafeEval(" followed by the script text.
        EXPECT_EQ(scripts[0]["code"].get<std::string>().rfind("SafeEval(\"show(", 0), 0u);
    }

    TEST(BrowserEngine, CapturedInputReachesThePageAndPassedThroughInputReachesSamp)
    {
        SimRun run(OpenedPage({
            // Not captured: SA:MP sees the key, the page does not.
            Step("key", 0x42),
            Step("browser_capture", {{"browser", kBrowser}, {"capture", true}}),
            Step("key", 0x41),
            // What the game's (ANSI) window gets for "ж" in code page 1251.
            Step("message", {{"msg", 0x102}, {"wparam", 0xE6}, {"lparam", 1}}),
            Step("wait_event", {{"browser", kBrowser}, {"event", "keypress"}}),
            Step("browser_capture", {{"browser", kBrowser}, {"capture", false}}),
            Step("key", 0x43),
            Settle(),
        }));
        ASSERT_EQ(run.ExitCode(), 0) << LogTail(run);
        std::vector<std::uint32_t> sampKeys;
        // Only key-down messages (0x100) that reached SA:MP's window procedure are collected.
        for (const json& record : run.Records("samp_wndproc"))
        {
            if (record["msg"] == 0x100)
            {
                sampKeys.push_back(record["wparam"]);
            }
        }
        // 'B' before capture and 'C' after it reach SA:MP; 'A', pressed while the browser
        // captures, does not.
        EXPECT_EQ(sampKeys, (std::vector<std::uint32_t>{0x42, 0x43}));
        const std::vector<json> inputs = run.Records("input");
        // Exactly three input events reach the page: 'A' down, 'A' up and the typed character.
        // Neither 'B' nor 'C' reaches it.
        ASSERT_EQ(inputs.size(), 3u);
        EXPECT_EQ(inputs[0]["event"]["type"], "rawKeyDown");
        EXPECT_EQ(inputs[0]["event"]["windowsVirtualKeyCode"], 0x41);
        EXPECT_EQ(inputs[1]["event"]["type"], "keyUp");
        EXPECT_EQ(inputs[2]["event"]["type"], "char");
        EXPECT_EQ(inputs[2]["event"]["text"], "ж");
        const std::vector<json> keys = EventsNamed(run, "keydown");
        ASSERT_EQ(keys.size(), 1u);
        // With no shift held, the 'A' key arrives in the page as "a".
        EXPECT_EQ(keys[0][1]["string"], "a");
        const std::vector<json> typed = EventsNamed(run, "keypress");
        ASSERT_EQ(typed.size(), 1u);
        EXPECT_EQ(typed[0][1]["string"], "ж");
    }

    TEST(BrowserEngine, ADoubleClickCountsTwoOnItsSecondPressAndRelease)
    {
        // lparam packs y into its high 16 bits and x into its low ones: (40 << 16) | 60 = 2621500.
        // wparam 1 marks the left button as down.
        const auto press = [](std::uint32_t message) {
            // (60, 40): on the panel.
            return Step("message", {{"msg", message}, {"wparam", 1}, {"lparam", (40 << 16) | 60}});
        };
        // The messages are left down, left up, double-click and left up; the double-click message
        // stands for the second press. Sync waits until all four have reached the page.
        SimRun run(OpenedPage(With(
            {
                Step("browser_capture", {{"browser", kBrowser}, {"capture", true}}),
                press(0x201),
                press(0x202),
                press(0x203),
                press(0x202),
            },
            Sync())));
        ASSERT_EQ(run.ExitCode(), 0) << LogTail(run);
        std::vector<int> counts;
        for (const json& record : run.Records("input"))
        {
            counts.push_back(record["event"]["clickCount"]);
        }
        // One clickCount per input event: the first press and release count 1, and the
        // double-click's press and the release after it count 2.
        EXPECT_EQ(counts, (std::vector<int>{1, 1, 2, 2}));
        const std::vector<json> downs = EventsNamed(run, "mousedown");
        ASSERT_EQ(downs.size(), 2u);
        // The page sees two mousedowns; the second has detail 2 and clientX 60, the x packed into
        // lparam.
        EXPECT_EQ(downs[1][2]["int"], 2);
        EXPECT_EQ(downs[1][3]["int"], 60);
        // Either SA:MP got no messages or none of them was the double-click, so captured mouse
        // input is not passed through.
        EXPECT_TRUE(run.Records("samp_wndproc").empty() ||
                    std::none_of(run.Records("samp_wndproc").begin(), run.Records("samp_wndproc").end(),
                                 [](const json& record) { return record["msg"] == 0x203; }));
    }

    TEST(BrowserEngine, TheRightButtonOpensNoContextMenu)
    {
        const auto message = [](std::uint32_t msg) {
            // wparam 2 marks the right button as down, at the same point on the panel.
            return Step("message", {{"msg", msg}, {"wparam", 2}, {"lparam", (40 << 16) | 60}});
        };
        SimRun run(OpenedPage(With(
            {
                Step("browser_capture", {{"browser", kBrowser}, {"capture", true}}),
                message(0x204),
                message(0x205),
            },
            Sync())));
        ASSERT_EQ(run.ExitCode(), 0) << LogTail(run);
        const std::vector<json> menus = run.Records("context_menu");
        ASSERT_EQ(menus.size(), 1u);
        // The engine asks for a context menu once, for the right click, and the client gives it no
        // items.
        EXPECT_EQ(menus[0]["items"], 0);
    }

    TEST(BrowserEngine, WhileTheMenuIsOpenBrowsersAreNotDrawnAndGetNoInput)
    {
        // The panel is waited on until green, so the first screenshot shows that the menu hid a
        // page that had already drawn.
        SimRun run(OpenedPage({
            PixelWait(60, 40, {0, 200, 0, 255}),
            Step("browser_capture", {{"browser", kBrowser}, {"capture", true}}),
            Step("menu", true),
            Step("key", 0x41),
            Step("frames", 1),
            Step("screenshot", "menu.png"),
            Step("menu", false),
            Step("frames", 1),
            Step("screenshot", "game.png"),
        }, {{"background", "#101820"}}));
        ASSERT_EQ(run.ExitCode(), 0) << LogTail(run);
        // The 'A' pressed while the menu is open never reaches the captured browser; no input
        // event is recorded at all.
        EXPECT_TRUE(run.Records("input").empty());
        // With the menu open, the panel's pixel shows the game's background; after the menu
        // closes, the panel is green again.
        EXPECT_EQ(Pixel(Screenshot(run, 0), 60, 40), (std::array<std::uint8_t, 4>{0x10, 0x18, 0x20, 255}));
        EXPECT_EQ(Pixel(Screenshot(run, 1), 60, 40), (std::array<std::uint8_t, 4>{0, 200, 0, 255}));
    }

    TEST(BrowserEngine, AHiddenBrowserKeepsItsTextureCurrentAndManualRenderShowsIt)
    {
        // The paint wait succeeds while the browser is hidden, because the engine keeps painting
        // its texture.
        SimRun run(OpenedPage({
            Step("browser_hidden", {{"browser", kBrowser}, {"hidden", true}}),
            Step("page_eval", {{"browser", kBrowser},
                               {"code", "document.getElementById('panel').style.background = 'rgb(0, 0, 255)'"}}),
            Step("wait_paint", {{"browser", kBrowser}}),
            Step("screenshot", "hidden.png"),
            Step("manual_render", {{"browser", kBrowser}, {"on", true}}),
            Step("frames", 1),
            Step("screenshot", "manual.png"),
        }, {{"background", "#101820"}}));
        ASSERT_EQ(run.ExitCode(), 0) << LogTail(run);
        // While the browser is hidden, nothing of the page is drawn over the game.
        EXPECT_EQ(Pixel(Screenshot(run, 0), 60, 40), (std::array<std::uint8_t, 4>{0x10, 0x18, 0x20, 255}));
        // Drawn by hand: the colour the page got while hidden.
        EXPECT_EQ(Pixel(Screenshot(run, 1), 60, 40), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
    }

    TEST(BrowserEngine, ADeviceResetRepaintsTheWholeView)
    {
        // The reset invalidates the whole view, so the panel shows its green again without any
        // change to the page.
        SimRun run(OpenedPage({
            Step("reset", "ok"),
            Step("wait_paint", {{"browser", kBrowser}}),
            Step("screenshot", "after.png"),
        }, {{"background", "#101820"}}));
        ASSERT_EQ(run.ExitCode(), 0) << LogTail(run);
        // The log line shows the view was invalidated after the reset, and the pixel check shows
        // it was painted again.
        EXPECT_TRUE(run.HasLog("Invalidating CEFBrowser rect"));
        EXPECT_EQ(Pixel(Screenshot(run), 60, 40), (std::array<std::uint8_t, 4>{0, 200, 0, 255}));
    }

    TEST(BrowserEngine, AnOlderBrowserStillPaintsOnceANewerOneIsOpen)
    {
        // The newer page is blank and transparent: the older one shows
        // through it wherever it paints.
        std::vector<json> steps = {
            Step("open_browser", {{"name", "Newer"}, {"url", "about:blank"}}),
            Step("browser_hidden", {{"browser", "Newer"}, {"hidden", false}}),
            Step("wait_paint", {{"browser", "Newer"}}),
            Step("browser_js", {{"browser", kBrowser},
                                {"code", "document.getElementById('panel').style.background = 'rgb(0, 0, 200)'"}}),
        };
        // Sync makes sure the colour change has run in T before the run waits for T's next paint.
        SimRun run(OpenedPage(With(steps, With(Sync(), {Step("wait_paint", {{"browser", kBrowser}}),
                                                         Step("screenshot", "both.png")}))));
        ASSERT_EQ(run.ExitCode(), 0) << LogTail(run);
        const auto waits = run.Records("wait_paint");
        // There are three paint waits: T's in OpenedPage, Newer's, and T's after the change, which
        // must not have given up.
        ASSERT_EQ(waits.size(), 3u);
        EXPECT_FALSE(waits[2].contains("error"));
        EXPECT_EQ(Pixel(Screenshot(run), 60, 40), (std::array<std::uint8_t, 4>{0, 0, 200, 255}));
    }

    TEST(BrowserEngine, ABrowserAskedForBeforeTheEngineIsReadyIsRefused)
    {
        // With SlowEngine in place, the open below comes before the engine is ready, as the
        // checked log line shows.
        const SlowEngine slow(3);
        SimRun run(json{{"steps", json::array({Step("open_browser", {{"name", "Early"}, {"url", "about:blank"}, {"wait", false}})})}});
        ASSERT_EQ(run.ExitCode(), 0) << LogTail(run);
        EXPECT_TRUE(run.HasLog(R"(Trying to create CEFBrowser with url "about:blank" while CEF is not ready yet)"));
        ASSERT_EQ(run.Records("open_browser").size(), 1u);
        // The step records that no browser was created.
        EXPECT_FALSE(run.Records("open_browser")[0]["created"].get<bool>());
    }

    TEST(BrowserEngine, AnEngineThatEndsIsSeenAndTheGameGoesOn)
    {
        // The engine's end is waited for in real time, then a new browser is asked for and a
        // script is sent to the old one.
        SimRun run(OpenedPage({
            Step("engine_exit", true),
            Step("wait_ms", 1500),
            Step("open_browser", {{"name", "Late"}, {"url", "about:blank"}}),
            Step("browser_js", {{"browser", kBrowser}, {"code", "show('x')"}}),
            Step("frames", 3),
        }));
        ASSERT_EQ(run.ExitCode(), 0) << LogTail(run);
        bool ended = false;
        bool refused = false;
        for (const std::string& line : run.LogTexts())
        {
            ended = ended || line.rfind("The browser engine ended (exit code ", 0) == 0;
            // Opening a browser after the end fails with a logged reason, which the prefix match
            // allows to vary.
            refused = refused || line.rfind(R"(Failed to create browser "Late" with url "about:blank": )", 0) == 0;
        }
        EXPECT_TRUE(ended);
        EXPECT_TRUE(refused);
        // All 3 frames after the script to the old browser are drawn, so the game goes on without
        // its engine.
        EXPECT_EQ(run.Records("frames").back()["count"], 3);
    }

    TEST(BrowserEngine, TheEngineLogGrowsInTheEngineFolderAtVerboseSeverity)
    {
        // No steps beyond those of OpenedPage: the engine has started, loaded the page and
        // painted.
        SimRun run(OpenedPage({}));
        ASSERT_EQ(run.ExitCode(), 0) << LogTail(run);
        const std::string log = run.ReadGameFile("VELMORA/bin/CEF/cef.log");
        EXPECT_NE(log.find("[uihost] starting the engine"), std::string::npos);
        // The severity marker in the log lines shows verbose entries are written.
        EXPECT_NE(log.find(":VERBOSE1:"), std::string::npos);
    }

    TEST(BrowserEngine, AGameFolderWithCyrillicInItsPathRunsTheEngine)
    {
        // The second argument puts the game folder under this Cyrillic path.
        SimRun run(OpenedPage({Step("page_eval", {{"browser", kBrowser}, {"code", "cef.emit('here', location.href)"}}),
                               Step("wait_event", {{"browser", kBrowser}, {"event", "here"}})}),
                   "Игры/Моя папка");
        ASSERT_EQ(run.ExitCode(), 0) << LogTail(run);
        EXPECT_TRUE(run.HasLog("CEF is ready"));
        const std::vector<json> here = EventsNamed(run, "here");
        ASSERT_EQ(here.size(), 1u);
        // The page's location.href holds the folder name percent-encoded, so the engine loaded its
        // files from the Cyrillic path.
        EXPECT_NE(here[0][1]["string"].get<std::string>().find("/%D0%98%D0%B3%D1%80%D1%8B/"), std::string::npos)
            << here[0];
        EXPECT_NE(run.ReadGameFile("VELMORA/bin/CEF/cef.log").find("[uihost] starting the engine"), std::string::npos);
    }

    TEST(BrowserEngine, AMissingEngineFolderEndsTheProcessThroughTheCrashHandler)
    {
        // With browser_engine off, the run has no engine folder.
        SimRun run(json{{"browser_engine", false}, {"steps", json::array({Step("frames", 1)})}});
        EXPECT_NE(run.ExitCode(), 0);
        const int loading = run.IndexOfLog("Loading libcef.dll...");
        const int failed = run.IndexOfLog("Failed to load libcef.dll");
        const int error = run.IndexOfLog("Error 0x0000007E: The specified module could not be found.");
        // The loading line must be found before the order of the three lines is compared.
        ASSERT_GE(loading, 0);
        EXPECT_LT(loading, failed);
        EXPECT_LT(failed, error);
        bool crashed = false;
        for (const std::string& line : run.LogTexts())
        {
            // The crash handler's line may sit anywhere in the log, so each line is searched.
            crashed = crashed || line.find("libcef.dll failed to load") != std::string::npos;
        }
        EXPECT_TRUE(crashed);
    }
}
