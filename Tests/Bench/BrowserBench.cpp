// The browser's hot paths: copying paints into the texture, and the real
// engine's round trips and frame rates against what the engine offers alone.
#include "Client/Private/CEF/SafeCopySurfaceData.h"
#include "Host/DevTools/Connection.h"
#include "Host/DevTools/DevToolsEngine.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Ratios.h"
#include "Shared/Public/Base64.h"
#include "Support/TempDir.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <vector>

namespace
{
    namespace browser = host::browser;
    namespace devtools = host::devtools;
    using Clock = std::chrono::steady_clock;

    // --- Copying a 1920x1080 paint -----------------------------------------

    constexpr std::int32_t kWidth = 1920;
    constexpr std::int32_t kHeight = 1080;
    // Four bytes per pixel: 1920 * 1080 * 4 = 8,294,400 bytes per frame.
    constexpr std::size_t kFrameBytes = std::size_t{kWidth} * kHeight * 4;

    struct CopyFixture
    {
        // The comma operator runs host::sim::MapGameMemory() before the allocation and keeps only
        // the allocation's address, which the destructor frees.
        GameAddress surface = (host::sim::MapGameMemory(), host::memory::Allocate(kFrameBytes, host::memory::kReadWrite));
        // Every byte of the source paint is the same value, so what is copied never changes
        // between iterations.
        std::vector<std::uint8_t> paint = std::vector<std::uint8_t>(kFrameBytes, 0x5A);

        ~CopyFixture()
        {
            host::memory::Free(surface);
        }
        static CopyFixture& Get()
        {
            // Built on first use and shared by all four copy benchmarks, so the frame-sized
            // allocation happens once and never inside a timed loop.
            static CopyFixture fixture;
            return fixture;
        }
        SurfaceCopy Copy() const
        {
            // Both sides describe the same 1920x1080 image with rows of 7680 bytes: the game
            // surface first, then the paint.
            return {surface, kWidth * 4, kWidth, kHeight, paint.data(), kWidth * 4, kWidth, kHeight};
        }
    };

    // `count` bands that together cover the frame: the same bytes as one
    // copy of it.
    std::vector<browser::Rect> Bands(std::int32_t count)
    {
        std::vector<browser::Rect> rects;
        for (std::int32_t i = 0; i < count; ++i)
        {
            // Integer division spreads the remainder over the bands: with 100 bands, band 0 is
            // rows 0..10 and band 1 is rows 10..21, so heights alternate between 10 and 11 and sum
            // to exactly 1080 with no gap or overlap.
            const std::int32_t top = kHeight * i / count;
            const std::int32_t bottom = kHeight * (i + 1) / count;
            rects.push_back({0, top, kWidth, bottom - top});
        }
        return rects;
    }

    template <int Rects>
    void BM_SafeCopySurfaceData(benchmark::State& state)
    {
        CopyFixture& fixture = CopyFixture::Get();
        const std::vector<browser::Rect> rects = Bands(Rects);
        const SurfaceCopy copy = fixture.Copy();
        for (auto _ : state)
        {
            // DoNotOptimize keeps the result alive so the call is not optimized away.
            benchmark::DoNotOptimize(SafeCopySurfaceData("bench", rects, copy));
        }
        // Each iteration counts one whole frame whatever the band count, so the throughput
        // compares directly with the memcpy baseline.
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
    }
    BENCHMARK_TEMPLATE(BM_SafeCopySurfaceData, 1);
    BENCHMARK_TEMPLATE(BM_SafeCopySurfaceData, 10);
    BENCHMARK_TEMPLATE(BM_SafeCopySurfaceData, 100);

    void BM_MemcpyFrame(benchmark::State& state)
    {
        CopyFixture& fixture = CopyFixture::Get();
        // The game address goes through uintptr_t to become a native pointer, so memcpy writes
        // straight into the same surface.
        void* destination = reinterpret_cast<void*>(static_cast<std::uintptr_t>(fixture.surface));
        for (auto _ : state)
        {
            std::memcpy(destination, fixture.paint.data(), kFrameBytes);
            // Makes the compiler treat the write as observed, so the copy cannot be dropped.
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
    }
    BENCHMARK(BM_MemcpyFrame);

    // The subject and baseline names must match the reported function names, template arguments
    // included, or BenchMain prints "not measured".
    const RegisterRatio kCopy1("SafeCopySurfaceData 1920x1080, 1 rect vs memcpy", "BM_SafeCopySurfaceData<1>",
                               "BM_MemcpyFrame");
    const RegisterRatio kCopy10("SafeCopySurfaceData 1920x1080, 10 rects vs memcpy", "BM_SafeCopySurfaceData<10>",
                                "BM_MemcpyFrame");
    const RegisterRatio kCopy100("SafeCopySurfaceData 1920x1080, 100 rects vs memcpy", "BM_SafeCopySurfaceData<100>",
                                 "BM_MemcpyFrame");

    // --- The real engine -----------------------------------------------------

    std::filesystem::path EngineProgram()
    {
        const char* chosen = std::getenv("VELMORA_ENGINE_PROGRAM");
        // An unset or empty variable falls back to /usr/bin/chromium.
        return chosen != nullptr && *chosen != '\0' ? chosen : "/usr/bin/chromium";
    }

    // A page that changes every animation frame: a moving panel over a
    // transparent view.
    std::string AnimatedPage()
    {
        // The panel moves 7 px across and 3 px down on every animation frame, wrapping at 600 and
        // 300, so each frame needs a new paint; setting window.halt ends the requestAnimationFrame
        // loop.
        const std::string html =
            "<body style='margin:0'><div id=b style='position:absolute;width:300px;height:200px;"
            "background:rgb(30,120,220)'></div><script>let t=0;function f(){t++;b.style.left=(t*7%600)+'px';"
            "b.style.top=(t*3%300)+'px';if(!window.halt)requestAnimationFrame(f)}f()</script></body>";
        // Base64 puts the markup into the URL with no escaping of its quotes, spaces or '#'.
        return "data:text/html;base64," +
               base64::Encode(std::span(reinterpret_cast<const std::uint8_t*>(html.data()), html.size()));
    }

    // What the benchmark's browsers tell: paints and events, with a way to
    // wait for the next of each.
    class BenchClient final : public browser::Client
    {
    public:
        BenchClient(std::int32_t width, std::int32_t height) : width_(width), height_(height) {}

        std::shared_ptr<browser::Browser> WaitCreated()
        {
            // Blocks until OnAfterCreated fulfils the promise.
            return created_.get_future().get();
        }

        void OnAfterCreated(std::shared_ptr<browser::Browser> browser) override
        {
            created_.set_value(std::move(browser));
        }
        browser::Rect GetViewRect() override
        {
            return {0, 0, width_, height_};
        }
        // Only the number of paints matters; their pixels are ignored.
        void OnPaint(browser::PaintElement, const std::vector<browser::Rect>&, const void*, std::int32_t,
                     std::int32_t) override
        {
            std::lock_guard lock(mutex_);
            ++paints_;
            changed_.notify_all();
        }
        bool OnProcessMessageReceived(std::string_view, const bridge::List& arguments) override
        {
            std::lock_guard lock(mutex_);
            // Only messages whose first argument is "pong" advance the counter; every message is
            // reported as handled.
            if (bridge::StringAt(arguments, 0) == "pong")
            {
                ++pongs_;
                changed_.notify_all();
            }
            return true;
        }
        void OnBeforeContextMenu(browser::ContextMenuModel& model) override
        {
            model.Clear();
        }

        std::uint64_t Paints()
        {
            std::lock_guard lock(mutex_);
            return paints_;
        }
        std::uint64_t Pongs()
        {
            std::lock_guard lock(mutex_);
            return pongs_;
        }
        // Waits until the counter passes `seen`; false after 10 s.
        bool WaitPast(std::uint64_t (BenchClient::*counter), std::uint64_t seen)
        {
            std::unique_lock lock(mutex_);
            return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return this->*counter > seen; });
        }

        std::uint64_t paints_ = 0;
        std::uint64_t pongs_ = 0;

    private:
        std::int32_t width_;
        std::int32_t height_;
        std::promise<std::shared_ptr<browser::Browser>> created_;
        std::mutex mutex_;
        std::condition_variable changed_;
    };

    class ReadyApp final : public browser::App
    {
    public:
        void OnBeforeCommandLineProcessing(browser::CommandLine& commandLine) override
        {
            // disable-gpu is added to the engine's command line.
            commandLine.AppendSwitch("disable-gpu");
        }
        void OnContextInitialized() override
        {
            // Engine's constructor waits on this promise for up to 30 s.
            ready_.set_value();
        }
        std::promise<void> ready_;
    };

    browser::Settings BenchSettings(const TempDir& folder)
    {
        browser::Settings settings;
        settings.noSandbox = true;
        // Sub-processes are started from the uihost program, so the relay sits between the client
        // and the engine.
        settings.browserSubprocessPath = VELMORA_UIHOST_BIN;
        settings.windowlessRenderingEnabled = true;
        settings.cachePath = folder.Path() / "cache";
        settings.logFile = folder.Path() / "cef.log";
        return settings;
    }

    // The client's engine, started once for every benchmark that needs it.
    struct Engine
    {
        TempDir folder;
        bool started = false;

        static Engine& Get()
        {
            // One engine for every benchmark that needs one, started on first use and shut down
            // with the program's statics.
            static Engine engine;
            return engine;
        }

        Engine()
        {
            devtools::TheEngine().SetEngineProgram(EngineProgram());
            auto app = std::make_shared<ReadyApp>();
            std::future<void> ready = app->ready_.get_future();
            // Set only when Initialize succeeds and the context is ready within 30 s; each engine
            // benchmark checks this flag and skips when it is false.
            started = devtools::TheEngine().Initialize(BenchSettings(folder), app) &&
                      ready.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        }
        ~Engine()
        {
            devtools::TheEngine().Shutdown();
        }

        struct Page
        {
            std::shared_ptr<BenchClient> client;
            std::shared_ptr<browser::Browser> browser;
        };

        // When CreateBrowser fails, browser stays null; every caller checks it.
        Page Open(const std::string& name, const std::string& url, std::int32_t width, std::int32_t height)
        {
            Page page{std::make_shared<BenchClient>(width, height), nullptr};
            browser::WindowInfo window;
            window.windowName = name;
            window.windowlessRenderingEnabled = true;
            browser::BrowserSettings settings;
            settings.windowlessFrameRate = 60;
            // Each byte becomes one UTF-16 unit, which is exact for ASCII URLs such as these.
            const std::u16string address(url.begin(), url.end());
            if (devtools::TheEngine().CreateBrowser(window, page.client, address, settings))
            {
                page.browser = page.client->WaitCreated();
            }
            return page;
        }
    };

    double Median(std::vector<double> values)
    {
        if (values.empty())
        {
            return 0;
        }
        std::sort(values.begin(), values.end());
        // For an even count this picks the upper of the two middle values: with 4 values it
        // returns index 2. An empty list gives 0.
        return values[values.size() / 2];
    }

    Engine::Page& PingPage()
    {
        // A lambda-initialized static: the page is opened once and shared by the three round-trip
        // benchmarks.
        static Engine::Page page = [] {
            Engine::Page opened = Engine::Get().Open("ping", "data:text/html,<body>ping</body>", 320, 240);
            // Wait for the document, so that `cef` exists.
            if (opened.client)
            {
                // Up to 10 s for the first paint; a timeout is ignored here, and a page without
                // `cef` then fails in the benchmark's own wait.
                opened.client->WaitPast(&BenchClient::paints_, 0);
            }
            return opened;
        }();
        return page;
    }

    // Times one round trip per iteration with `start`, ending when `done`
    // says so.
    template <typename Start, typename Done>
    void RoundTrips(benchmark::State& state, Start start, Done done)
    {
        std::vector<double> times;
        for (auto _ : state)
        {
            const auto began = Clock::now();
            // If either step fails, the whole benchmark is marked with an error and stops; the
            // timings it has so far are dropped.
            if (!start() || !done())
            {
                state.SkipWithError("the engine did not answer");
                return;
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
            // With UseManualTime, only this measured round trip counts toward the reported time,
            // not the bookkeeping around it.
            state.SetIterationTime(seconds);
            times.push_back(seconds);
        }
        // The median is reported next to the mean as a counter in microseconds.
        state.counters["median_us"] = Median(times) * 1e6;
    }

    void BM_ExecuteJavaScriptToPage(benchmark::State& state)
    {
        // Short-circuiting leaves the ping page unopened when the engine did not start.
        if (!Engine::Get().started || !PingPage().browser)
        {
            state.SkipWithError("no engine");
            return;
        }
        Engine::Page& page = PingPage();
        std::uint64_t seen = 0;
        RoundTrips(
            state,
            [&] {
                // Reading the count before sending means an answer that arrives before the wait
                // begins still ends it.
                seen = page.client->Pongs();
                // The script runs in the page, whose `cef.emit` comes back to the client as a
                // process message, so one iteration covers both directions.
                page.browser->ExecuteJavaScript("cef.emit('pong')", "velmora://native", 1);
                return true;
            },
            [&] { return page.client->WaitPast(&BenchClient::pongs_, seen); });
    }
    BENCHMARK(BM_ExecuteJavaScriptToPage)->UseManualTime()->Iterations(300);

    void BM_EmitToNativeHandler(benchmark::State& state)
    {
        if (!Engine::Get().started || !PingPage().browser)
        {
            state.SkipWithError("no engine");
            return;
        }
        Engine::Page& page = PingPage();
        // The engine-side browser found by its window name "ping" evaluates the script directly,
        // without the client's ExecuteJavaScript path.
        const auto browser = devtools::TheEngine().FindBrowser("ping");
        std::uint64_t seen = 0;
        RoundTrips(
            state,
            [&] {
                seen = page.client->Pongs();
                browser->Evaluate("cef.emit('pong')");
                return true;
            },
            [&] { return page.client->WaitPast(&BenchClient::pongs_, seen); });
    }
    BENCHMARK(BM_EmitToNativeHandler)->UseManualTime()->Iterations(300);

    void BM_BareRuntimeEvaluate(benchmark::State& state)
    {
        if (!Engine::Get().started || !PingPage().browser)
        {
            state.SkipWithError("no engine");
            return;
        }
        const auto browser = devtools::TheEngine().FindBrowser("ping");
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
        RoundTrips(
            state,
            [&] {
                // Cleared before each send, so the wait ends only on this call's answer.
                done = false;
                // Evaluating "1" involves no page script and no bridge, so this is the engine's
                // bare round trip that the two ratios divide by.
                browser->Evaluate("1", [&](const devtools::Json&, const std::string&) {
                    std::lock_guard lock(mutex);
                    done = true;
                    answered.notify_all();
                });
                return true;
            },
            [&] {
                std::unique_lock lock(mutex);
                return answered.wait_for(lock, std::chrono::seconds(10), [&] { return done; });
            });
    }
    BENCHMARK(BM_BareRuntimeEvaluate)->UseManualTime()->Iterations(300);

    const RegisterRatio kScriptTrip("ExecuteJavaScript -> page -> cef.emit handler vs Runtime.evaluate",
                                    "BM_ExecuteJavaScriptToPage", "BM_BareRuntimeEvaluate");
    const RegisterRatio kEmitTrip("page script cef.emit -> native handler vs Runtime.evaluate", "BM_EmitToNativeHandler",
                                  "BM_BareRuntimeEvaluate");

    // Frames per second while a page animates: the client's paints (decoded,
    // diffed, handed over), one iteration per paint.
    template <int Width, int Height>
    void BM_PaintsWhileAnimating(benchmark::State& state)
    {
        if (!Engine::Get().started)
        {
            state.SkipWithError("no engine");
            return;
        }
        // One page per template instance, opened once and named after its width so that
        // FindBrowser finds it again below.
        static Engine::Page page = Engine::Get().Open(fmt::format("anim{}", Width), AnimatedPage(), Width, Height);
        if (!page.browser)
        {
            state.SkipWithError("no browser");
            return;
        }
        // Waits for the first paint, so loading the page is not timed.
        page.client->WaitPast(&BenchClient::paints_, 0);
        const auto began = Clock::now();
        const std::uint64_t first = page.client->Paints();
        for (auto _ : state)
        {
            const auto start = Clock::now();
            // Each iteration ends at the next paint after the count read here.
            if (!page.client->WaitPast(&BenchClient::paints_, page.client->Paints()))
            {
                state.SkipWithError("no paint");
                return;
            }
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
        // Paints since the loop began divided by wall time: for example 120 paints in 2 s gives 60
        // fps.
        state.counters["fps"] = static_cast<double>(page.client->Paints() - first) / seconds;
        // The page stops, so that it takes no processor from what runs next.
        if (const auto browser = devtools::TheEngine().FindBrowser(fmt::format("anim{}", Width)))
        {
            // Stopping the animation loop lets the page stop asking for frames.
            browser->Evaluate("window.halt = true");
        }
    }

    // The same page's screencast alone: the engine's frames acknowledged as
    // they come, nothing decoded, on an engine of its own.
    template <int Width, int Height>
    void BM_ScreencastAlone(benchmark::State& state)
    {
        // A separate uihost process with its own temporary folder, not the shared engine, so both
        // measures run on the same relay.
        TempDir folder;
        browser::CommandLine none;
        std::string error;
        auto process = devtools::PipeProcess::Start(
            VELMORA_UIHOST_BIN,
            devtools::DevToolsEngine::SubprocessArguments(EngineProgram(), BenchSettings(folder), none),
            devtools::kSubprocessPipeSwitch, error);
        if (!process)
        {
            state.SkipWithError(error.c_str());
            return;
        }
        std::mutex mutex;
        std::condition_variable framed;
        std::uint64_t frames = 0;
        std::string session;
        // The handler needs the connection to send acknowledgements, but it is created inside the
        // connection's constructor, so it reaches the connection through this pointer, set right
        // after construction.
        devtools::Connection* self = nullptr;
        devtools::Connection connection(
            std::move(process),
            [&](std::string_view method, devtools::Json& params, const std::string& sessionId) {
                if (method == "Page.screencastFrame")
                {
                    // Each frame is acknowledged with its own sessionId before it is counted, so
                    // the engine's pace, not decoding, sets the rate.
                    self->Send("Page.screencastFrameAck", {{"sessionId", params["sessionId"]}}, sessionId);
                    std::lock_guard lock(mutex);
                    ++frames;
                    framed.notify_all();
                }
            },
            [](std::int32_t) {});
        self = &connection;
        connection.Start();
        std::promise<std::string> attached;
        // Creates a page and then attaches to it with flatten inside the answer callback; the
        // session id comes back through the promise.
        connection.Send("Target.createTarget", {{"url", "about:blank"}}, {},
                        [&](const devtools::Json& result, const std::string&) {
                            connection.Send("Target.attachToTarget",
                                            {{"targetId", result.value("targetId", "")}, {"flatten", true}}, {},
                                            [&](const devtools::Json& attach, const std::string&) {
                                                attached.set_value(attach.value("sessionId", ""));
                                            });
                        });
        auto future = attached.get_future();
        if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
        {
            state.SkipWithError("no page");
            return;
        }
        session = future.get();
        // The viewport gets the benchmark's size, and the transparent background matches the
        // client's transparent view.
        connection.Send("Emulation.setDeviceMetricsOverride",
                        {{"width", Width}, {"height", Height}, {"deviceScaleFactor", 1}, {"mobile", false}}, session);
        connection.Send("Emulation.setDefaultBackgroundColorOverride",
                        {{"color", {{"r", 0}, {"g", 0}, {"b", 0}, {"a", 0}}}}, session);
        // The screencast starts before navigation, so the page's first frames are included.
        connection.Send("Page.startScreencast", {{"format", "png"}, {"everyNthFrame", 1}}, session);
        connection.Send("Page.navigate", {{"url", AnimatedPage()}}, session);
        const auto waitFrame = [&](std::uint64_t seen) {
            std::unique_lock lock(mutex);
            return framed.wait_for(lock, std::chrono::seconds(10), [&] { return frames > seen; });
        };
        // Waits up to 10 s for the first frame, so loading is outside the timing.
        waitFrame(0);
        const auto began = Clock::now();
        std::uint64_t first = 0;
        {
            std::lock_guard lock(mutex);
            first = frames;
        }
        for (auto _ : state)
        {
            std::uint64_t seen = 0;
            {
                std::lock_guard lock(mutex);
                seen = frames;
            }
            const auto start = Clock::now();
            if (!waitFrame(seen))
            {
                state.SkipWithError("no frame");
                return;
            }
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
        // The frame count is read under the same mutex the handler uses, because frames can keep
        // arriving here.
        std::lock_guard lock(mutex);
        state.counters["fps"] = static_cast<double>(frames - first) / seconds;
    }

    // Each size's paint benchmark runs just before its screencast baseline; halting the animated
    // page keeps it from using the processor during the baseline.
    BENCHMARK_TEMPLATE(BM_PaintsWhileAnimating, 1280, 720)->UseManualTime()->Iterations(120);
    BENCHMARK_TEMPLATE(BM_ScreencastAlone, 1280, 720)->UseManualTime()->Iterations(120);
    BENCHMARK_TEMPLATE(BM_PaintsWhileAnimating, 1920, 1080)->UseManualTime()->Iterations(120);
    BENCHMARK_TEMPLATE(BM_ScreencastAlone, 1920, 1080)->UseManualTime()->Iterations(120);

    // A ratio above 1 means the client takes longer per frame than the engine's screencast alone.
    const RegisterRatio kFps720("time per frame at 1280x720: client's paints vs screencast alone",
                                "BM_PaintsWhileAnimating<1280, 720>", "BM_ScreencastAlone<1280, 720>");
    const RegisterRatio kFps1080("time per frame at 1920x1080: client's paints vs screencast alone",
                                 "BM_PaintsWhileAnimating<1920, 1080>", "BM_ScreencastAlone<1920, 1080>");
}
