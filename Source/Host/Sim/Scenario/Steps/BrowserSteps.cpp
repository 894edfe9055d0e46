// Steps of the browser engine: pages that run their own script, waiting for
// paints, and the client's browsers driven from a scenario.
#include "Host/DevTools/DevToolsEngine.h"
#include "Host/DevTools/EngineObserver.h"
#include "Host/Sim/Browser/EngineTrace.h"
#include "Host/Sim/Render/FakeDevice.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Sim/Scenario/Runner.h"
#include "Host/Sim/Scenario/Steps/StepRow.h"
#include "Host/Sim/Scenario/Steps/StepValues.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/FakeGame.h"
#include "Host/Sim/World/FakeRenderWare.h"
#include "Host/Sim/World/Process.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

namespace host::sim
{
    namespace
    {
        // The upper bound WaitLimit passes to step_values::Whole for a wait's own "timeout_ms":
        // 600000 ms, ten minutes of real time.
        constexpr std::int64_t kLongestWaitMs = 600'000;
        // A wait that is not given its own limit: long enough for an engine
        // on a loaded machine under the sanitizers; a wait that succeeds
        // ends as soon as it can.
        constexpr std::int64_t kDefaultWaitMs = 30'000;
        // How long without a new paint a page counts as settled.
        constexpr std::chrono::milliseconds kSettleTime{150};

        // A wait's "timeout_ms" field, or the default limit without one.
        std::chrono::milliseconds WaitLimit(const nlohmann::json& object, std::string_view step)
        {
            // Without the field a wait gets kDefaultWaitMs (30 s). A given value may be anything
            // from 0 to kLongestWaitMs; with 0 the deadline is already reached at the first check,
            // so the wait draws exactly one frame before it ends.
            if (!object.contains("timeout_ms"))
            {
                return std::chrono::milliseconds(kDefaultWaitMs);
            }
            // The last argument is the wording step_values::Whole is given for the expected range,
            // built from kLongestWaitMs so the two cannot differ.
            return std::chrono::milliseconds(step_values::Whole(object["timeout_ms"], 0, kLongestWaitMs, step,
                                                                fmt::format("milliseconds up to {}", kLongestWaitMs)));
        }

        // The checked value of a "page_eval" step: the browser's name and the script its page is
        // to run.
        struct PageScript
        {
            std::string browser;
            std::string code;
        };

        // The checked value of a "wait_paint" step; timeout is already resolved by WaitLimit, so
        // it is never left unset.
        struct PaintWait
        {
            std::string browser;
            std::chrono::milliseconds timeout{0};
        };

        // Both fields are required and no others are allowed; each must be text.
        PageScript CheckPageScript(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& object = step_values::Fields(value, {"browser", "code"}, step);
            step_values::OnlyFields(object, {"browser", "code"}, step);
            return {step_values::Text(object["browser"], step), step_values::Text(object["code"], step)};
        }

        // Only hands the script to the engine and does not wait for it to run. When EvaluateInPage
        // reports no such browser, the failure goes into the trace as a "page_eval" record with
        // "error" instead of being thrown, so the run goes on.
        void RunPageScript(const PageScript& script, const StepContext&)
        {
            if (!devtools::EvaluateInPage(script.browser, script.code))
            {
                trace::Record({{"type", "page_eval"}, {"error", fmt::format("no browser {:?}", script.browser)}});
            }
        }

        // Declared ahead because RunPaintWait below calls it; the definition sits next to the
        // other waits that share it.
        void DrawFrame();

        // "browser" is required and "timeout_ms" optional; any other field is rejected.
        PaintWait CheckPaintWait(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& object = step_values::Fields(value, {"browser"}, step);
            step_values::OnlyFields(object, {"browser", "timeout_ms"}, step);
            PaintWait wait{step_values::Text(object["browser"], step), WaitLimit(object, step)};
            return wait;
        }

        // The paints each browser had when a wait for it last ended.
        std::map<std::string, std::uint64_t>& PaintsSeen()
        {
            // One static map for the process, kept from step to step; operator[] inserts a
            // browser's entry at 0 the first time a wait looks it up.
            static std::map<std::string, std::uint64_t> seen;
            return seen;
        }

        // Draws frames until a new paint has settled or the deadline passes, then writes exactly
        // one "wait_paint" record and returns.
        void RunPaintWait(const PaintWait& wait, const StepContext&)
        {
            using Clock = std::chrono::steady_clock;
            // A reference into the map, so the assignment at the end stores this wait's final
            // count for the next wait on the same browser. Example: a wait that ended at 3 paints
            // makes the next one need a fourth before it counts as painted.
            std::uint64_t& seen = PaintsSeen()[wait.browser];
            const auto deadline = Clock::now() + wait.timeout;
            std::uint64_t frames = 0;
            // Taken before the first frame, so lastPaint only moves when the count changes during
            // this wait.
            std::uint64_t paints = devtools::PaintsTaken(wait.browser);
            auto lastPaint = Clock::now();
            // The game copies paints while it draws its frames: it draws them
            // until a new paint was taken and the page has settled (no newer
            // paint for a while), so that what follows sees the page as it
            // stays.
            for (;;)
            {
                DrawFrame();
                ++frames;
                const std::uint64_t now = devtools::PaintsTaken(wait.browser);
                if (now != paints)
                {
                    paints = now;
                    lastPaint = Clock::now();
                }
                // Compared with the count stored by the last wait, not with the count at this
                // wait's start, so paints taken between two waits (while other steps drew frames)
                // already count as new.
                const bool painted = paints > seen;
                // Settling needs 150 ms of steady-clock time with no change in the count. Example:
                // paints at 0, 40 and 90 ms end the wait at the first check from 240 ms on, at the
                // next frame after that moment.
                const bool settled = painted && Clock::now() - lastPaint >= kSettleTime;
                // Settling is checked before the deadline, so a page that settles in the same
                // iteration the time runs out is still recorded as settled.
                if (settled || Clock::now() >= deadline)
                {
                    nlohmann::ordered_json record{
                        {"type", "wait_paint"}, {"browser", wait.browser}, {"paints", paints}, {"frames", frames}};
                    // Three outcomes: no paint since the last wait gives "error"; paints that were
                    // still arriving at the deadline give "settled" false; a settled page gives
                    // neither field.
                    if (!painted)
                    {
                        record["error"] = fmt::format("no paint in {} ms", wait.timeout.count());
                    }
                    else if (!settled)
                    {
                        record["settled"] = false;
                    }
                    // Stored on every outcome, timeouts included, so the next wait counts from
                    // what was reached here.
                    seen = paints;
                    trace::Record(record);
                    return;
                }
                // Frames follow each other about every 2 ms of real time plus the time a frame
                // takes, so a 150 ms settle spans many frames.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }

        // Validates a "call_export" value and returns it unchanged for the client, which does the
        // call itself.
        nlohmann::json CheckExportCall(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& object = step_values::Fields(value, {"name"}, step);
            step_values::OnlyFields(object, {"name", "args"}, step);
            const std::string name = step_values::Text(object["name"], step);
            // rfind with position 0 only finds a match starting at index 0, making this a prefix
            // test: "VLM_Foo" passes, "xVLM_Foo" does not.
            if (name.rfind("VLM_", 0) != 0)
            {
                throw StepValueError(
                    fmt::format("{:?} names {:?}, which is not one of velmora's exports (VLM_...)", step, name));
            }
            // "args" may be left out; when present it must be a JSON array, whatever its elements
            // are.
            if (object.contains("args") && !object["args"].is_array())
            {
                throw StepValueError(fmt::format("{:?} field \"args\" must be a list", step));
            }
            return object;
        }

        // Both fields are required and nothing else is allowed; holder must be text and hold a
        // flag. Only the checks matter: the object is returned as given.
        nlohmann::json CheckCursor(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& object = step_values::Fields(value, {"holder", "hold"}, step);
            step_values::OnlyFields(object, {"holder", "hold"}, step);
            step_values::Text(object["holder"], step);
            step_values::Flag(object["hold"], step);
            return object;
        }

        // Declared ahead so CheckManualRender can use it; defined further down.
        nlohmann::json CheckBrowserFlag(const nlohmann::json& value, std::string_view step, const char* flag);

        // The checked value of a "wait_event" step.
        struct EventWait
        {
            std::string browser;
            std::string event;
            std::chrono::milliseconds timeout{0};
        };

        // "browser" and "event" are required text; "timeout_ms" is optional, as in every wait.
        EventWait CheckEventWait(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& object = step_values::Fields(value, {"browser", "event"}, step);
            step_values::OnlyFields(object, {"browser", "event", "timeout_ms"}, step);
            EventWait wait{step_values::Text(object["browser"], step), step_values::Text(object["event"], step),
                           WaitLimit(object, step)};
            return wait;
        }

        // The events of each name each browser had when a wait for them
        // last ended.
        std::map<std::pair<std::string, std::string>, std::uint64_t>& EventsSeen()
        {
            // Keyed by browser and event name, so waits for different events of one browser keep
            // separate counts. Static, so counts last from step to step.
            static std::map<std::pair<std::string, std::string>, std::uint64_t> seen;
            return seen;
        }

        // One game frame: the process's frame advances, the game's frame routine runs, and the
        // fake game renders, in that order. Every wait in this file calls it once per loop pass.
        void DrawFrame()
        {
            Process::Current().AdvanceFrame();
            game::functions::kFrameRoutine.Call();
            FakeGame::Instance().RenderFrame();
        }

        // Unlike the paint wait there is no settle time: the first frame after which the handled
        // count is above the stored count ends the wait.
        void RunEventWait(const EventWait& wait, const StepContext&)
        {
            std::uint64_t& seen = EventsSeen()[{wait.browser, wait.event}];
            const auto deadline = std::chrono::steady_clock::now() + wait.timeout;
            std::uint64_t frames = 0;
            for (;;)
            {
                DrawFrame();
                ++frames;
                // The number of this event the client has handled for this browser, read after the
                // frame so the frame's own handling is included.
                const std::uint64_t events = PageEventsSeen(wait.browser, wait.event);
                if (events > seen || std::chrono::steady_clock::now() >= deadline)
                {
                    nlohmann::ordered_json record{
                        {"type", "wait_event"}, {"browser", wait.browser}, {"event", wait.event}, {"frames", frames}};
                    // Also true when the deadline came without a new event, which is when "error"
                    // is set.
                    if (events <= seen)
                    {
                        record["error"] = fmt::format("no such event in {} ms", wait.timeout.count());
                    }
                    // Stored even on a timeout, so a later wait does not count events from before
                    // this point as new.
                    seen = events;
                    trace::Record(record);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }

        // The checked value of a "wait_pixel" step: a point on the presented frame, the expected
        // colour, and how far each channel may be off.
        struct PixelWait
        {
            std::uint32_t x = 0;
            std::uint32_t y = 0;
            std::array<std::uint8_t, 4> rgba{};
            std::uint8_t tolerance = 0;
            std::chrono::milliseconds timeout{0};
        };

        // x and y must be whole numbers 0 to 16383, rgba a list of exactly four whole numbers 0 to
        // 255, and tolerance, when given, 0 to 255; without it tolerance stays 0, an exact match.
        PixelWait CheckPixelWait(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& object = step_values::Fields(value, {"x", "y", "rgba"}, step);
            step_values::OnlyFields(object, {"x", "y", "rgba", "tolerance", "timeout_ms"}, step);
            PixelWait wait;
            wait.x = static_cast<std::uint32_t>(step_values::Whole(object["x"], 0, 16383, step, "a column"));
            wait.y = static_cast<std::uint32_t>(step_values::Whole(object["y"], 0, 16383, step, "a row"));
            const nlohmann::json& rgba = object["rgba"];
            // The length is checked before the channels are read, so rgba[i] below only indexes
            // into a four-element array.
            if (!rgba.is_array() || rgba.size() != 4)
            {
                throw StepValueError(fmt::format("{:?} field \"rgba\" must be a list of four numbers 0 to 255", step));
            }
            for (std::size_t i = 0; i < 4; ++i)
            {
                wait.rgba[i] = static_cast<std::uint8_t>(step_values::Whole(rgba[i], 0, 255, step, "0 to 255"));
            }
            if (object.contains("tolerance"))
            {
                // The range check ensures the value fits the uint8_t cast without wrapping.
                wait.tolerance = static_cast<std::uint8_t>(step_values::Whole(object["tolerance"], 0, 255, step, "0 to 255"));
            }
            wait.timeout = WaitLimit(object, step);
            return wait;
        }

        // The pixel of the last frame the device presented, if it has one there.
        std::optional<std::array<std::uint8_t, 4>> PresentedPixel(std::uint32_t x, std::uint32_t y)
        {
            // Gives nullopt when there is no device, no frame has been presented yet, or the point
            // lies outside the frame; otherwise the four bytes at that point.
            const FakeDevice* device = FakeRenderWare::Instance().Device();
            const std::optional<png::Image>* frame = device != nullptr ? &device->LastPresentedFrame() : nullptr;
            if (frame == nullptr || !*frame || x >= (*frame)->width || y >= (*frame)->height)
            {
                return std::nullopt;
            }
            // Rows follow each other with four bytes per pixel. Example: in a 640-wide frame, (10,
            // 2) starts at (2 * 640 + 10) * 4 = 5160. The product is taken in size_t, so large
            // frames do not overflow a 32-bit multiply.
            const std::size_t at = (static_cast<std::size_t>(y) * (*frame)->width + x) * 4;
            const std::vector<std::uint8_t>& rgba = (*frame)->rgba;
            return std::array<std::uint8_t, 4>{rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
        }

        // Keeps no count between waits: a frame already showing the colour ends the wait after its
        // first frame.
        void RunPixelWait(const PixelWait& wait, const StepContext&)
        {
            const auto deadline = std::chrono::steady_clock::now() + wait.timeout;
            std::uint64_t frames = 0;
            for (;;)
            {
                DrawFrame();
                ++frames;
                const std::optional<std::array<std::uint8_t, 4>> pixel = PresentedPixel(wait.x, wait.y);
                // Without a presented pixel there is nothing to compare, so the wait keeps drawing
                // frames until the deadline.
                bool matches = pixel.has_value();
                for (std::size_t i = 0; matches && i < 4; ++i)
                {
                    // Compared as int so that a negative difference has no unsigned wraparound.
                    // Example: wanting (255, 0, 0, 255) within 2, (253, 1, 0, 255) matches, while
                    // a red of 252 does not.
                    matches = std::abs(int{(*pixel)[i]} - int{wait.rgba[i]}) <= int{wait.tolerance};
                }
                if (matches || std::chrono::steady_clock::now() >= deadline)
                {
                    nlohmann::ordered_json record{
                        {"type", "wait_pixel"}, {"x", wait.x}, {"y", wait.y}, {"frames", frames}};
                    // The colour found is recorded even when it does not match, so a failing
                    // record shows what was there.
                    if (pixel)
                    {
                        record["rgba"] = *pixel;
                    }
                    if (!matches)
                    {
                        record["error"] = fmt::format("not that colour in {} ms", wait.timeout.count());
                    }
                    trace::Record(record);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }

        // The step's value can only be true and is ignored; the engine is ended at once, and
        // nothing here waits for the client to notice.
        void RunEngineExit(const bool&, const StepContext&)
        {
            devtools::TheEngine().Kill();
        }

        // Requires "browser" and "code" as text and nothing else; returns the object unchanged for
        // the client.
        nlohmann::json CheckBrowserScript(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& object = step_values::Fields(value, {"browser", "code"}, step);
            step_values::OnlyFields(object, {"browser", "code"}, step);
            step_values::Text(object["browser"], step);
            step_values::Text(object["code"], step);
            return object;
        }

        // "browser" and "on" are required; no other field is allowed.
        nlohmann::json CheckManualRender(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& object = CheckBrowserFlag(value, step, "on");
            step_values::OnlyFields(object, {"browser", "on"}, step);
            return object;
        }

        // "name" and "url" are required text; "wait" must be a flag and "z" a 32-bit number when
        // present, while their defaults are left to the client.
        nlohmann::json CheckOpenBrowser(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& object = step_values::Fields(value, {"name", "url"}, step);
            step_values::OnlyFields(object, {"name", "url", "z", "wait"}, step);
            if (object.contains("wait"))
            {
                step_values::Flag(object["wait"], step);
            }
            step_values::Text(object["name"], step);
            step_values::Text(object["url"], step);
            if (object.contains("z"))
            {
                step_values::Number32(object, "z", step);
            }
            return object;
        }

        // Requires "browser" as text and the named field as a flag. It does not limit the other
        // fields; each caller adds its own OnlyFields list.
        nlohmann::json CheckBrowserFlag(const nlohmann::json& value, std::string_view step, const char* flag)
        {
            const nlohmann::json& object = step_values::Fields(value, {"browser", flag}, step);
            step_values::Text(object["browser"], step);
            step_values::Flag(object[flag], step);
            return object;
        }

        // Besides "browser" and "capture", "holder" is also allowed.
        nlohmann::json CheckCapture(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& object = CheckBrowserFlag(value, step, "capture");
            step_values::OnlyFields(object, {"browser", "capture", "holder"}, step);
            return object;
        }

        nlohmann::json CheckHidden(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& object = CheckBrowserFlag(value, step, "hidden");
            step_values::OnlyFields(object, {"browser", "hidden"}, step);
            return object;
        }

        // Builds a row whose run does nothing locally: it forwards the checked JSON to the client
        // through the glue under the step's own name. `records` lists the record types the step's
        // help names.
        template <typename Check>
        StepRow SystemBrowserRow(std::string_view name, Check check, std::string_view value, std::string does,
                                 std::vector<std::string_view> records)
        {
            return MakeStepRow(
                name, check,
                [name](const nlohmann::json& checked, const StepContext& context) {
                    // The step's name tells the client which of its own actions to take; the
                    // checked value goes along as is.
                    context.glue.clientStep(std::string(name), checked);
                },
                {{value}, std::move(does), std::move(records)});
        }
    }

    // The table of every browser step: each row gives its name, the function that checks its
    // value, the one that runs it, and its help (value shape, what it does, and the records it
    // writes). The help's default is built from kDefaultWaitMs, so it follows the constant.
    std::vector<StepRow> BrowserStepRows()
    {
        return {
            MakeStepRow("page_eval", &CheckPageScript, &RunPageScript,
                        {{R"({"browser": NAME, "code": JS})"},
                         "the page of the browser NAME runs JS as its own script (a `cef.emit(...)` call, say); "
                         "nothing waits for it",
                         {}}),
            MakeStepRow("wait_paint", &CheckPaintWait, &RunPaintWait,
                        {{R"({"browser": NAME, "timeout_ms": T})"},
                         fmt::format("the game draws frames (as `frames` does) until the engine has painted the "
                                     "browser NAME, the client has taken the paint (counting from the end of the last "
                                     "wait for it), and no newer paint came for 150 ms; at most T ms of real time "
                                     "(default {}): without a paint the record has `error`, with paints that never "
                                     "settled `settled` false",
                                     kDefaultWaitMs),
                         {"wait_paint", "present"}}),
            MakeStepRow("wait_event", &CheckEventWait, &RunEventWait,
                        {{R"({"browser": NAME, "event": E, "timeout_ms": T})"},
                         fmt::format("the game draws frames (as `frames` does) until the page of the browser NAME "
                                     "has sent the event E (`cef.emit(E, ...)`) and the client has handled it, "
                                     "counting from the end of the last wait for it; at most T ms of real time "
                                     "(default {}), after which the record has `error`",
                                     kDefaultWaitMs),
                         {"wait_event", "present"}}),
            MakeStepRow("wait_pixel", &CheckPixelWait, &RunPixelWait,
                        {{R"({"x": X, "y": Y, "rgba": [R, G, B, A], "tolerance": N, "timeout_ms": T})"},
                         fmt::format("the game draws frames (as `frames` does) until the frame it presented has at "
                                     "(X, Y) a colour within N (default 0) of R, G, B, A in every channel; at most T ms "
                                     "of real time (default {}), after which the record has `error`",
                                     kDefaultWaitMs),
                         {"wait_pixel", "present"}}),
            MakeStepRow("engine_exit", &step_values::OnlyTrue, &RunEngineExit,
                        {{"true"},
                         "the browser engine dies: uihost is ended from outside and takes Chromium with it; the "
                         "client sees the end of its pipe",
                         {}}),
            SystemBrowserRow("call_export", &CheckExportCall, R"({"name": "VLM_...", "args": [...]})",
                             "another module calls one of velmora's exported functions with the arguments: texts, "
                             "numbers and booleans as they are, a browser handle as the browser's name (one made "
                             "through `VLM_CefCreateBrowser`, or \"UI/Main\"), `{\"game_file\": PATH}` for the file "
                             "URL of a file of the game folder, and a text getter's buffer as its size in bytes",
                             {"export_result"}),
            SystemBrowserRow("open_browser", &CheckOpenBrowser,
                             R"({"name": NAME, "url": URL, "z": Z, "wait": true|false})",
                             "another module waits until the engine is ready (`VLM_IsCefReady`, up to 30 s of real "
                             "time; not at all with `wait` false) and creates the browser NAME loading URL at layer Z "
                             "(default 1) with `VLM_CefCreateBrowser`; a URL without a scheme is a file of the game "
                             "folder. It starts hidden",
                             {"open_browser"}),
            SystemBrowserRow("browser_js", &CheckBrowserScript, R"({"browser": NAME, "code": JS})",
                             "another module runs JS in the browser's page (`VLM_CefExecuteJavaScript`, through the "
                             "page's `SafeEval`)",
                             {"js"}),
            SystemBrowserRow("js_callback", &CheckManualRender, R"({"browser": NAME, "on": true|false})",
                             "another module listens to the browser's page events with its C callback "
                             "(`VLM_CefListenOnJSEvents`), or stops; the callback records what it gets",
                             {"js_callback"}),
            SystemBrowserRow("manual_render", &CheckManualRender, R"({"browser": NAME, "on": true|false})",
                             "from the next frame on (or no longer), another module draws the browser's texture by "
                             "hand (`VLM_CefManualRender`) in a layer drawn after the browsers, hidden or not",
                             {}),
            SystemBrowserRow("browser_capture", &CheckCapture, R"({"browser": NAME, "capture": true|false, "holder": H})",
                             "a subsystem of the client named H (default \"Scenario\") takes or gives back the "
                             "browser's input",
                             {}),
            SystemBrowserRow("cursor", &CheckCursor, R"({"holder": H, "hold": true|false})",
                             "a subsystem of the client named H asks for SA:MP's mouse cursor, or lets it go (the "
                             "user interface's cursor holders)",
                             {}),
            SystemBrowserRow("browser_hidden", &CheckHidden, R"({"browser": NAME, "hidden": true|false})",
                             "another module hides or shows the browser (`VLM_CefBrowserSetHidden`)", {}),
        };
    }
}
