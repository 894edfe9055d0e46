/*
 * Runs the browser engine as a child process spoken to over a DevTools pipe, and serves it to the
 * host as its one browser engine. Initialize starts the process and a Connection; CreateBrowser
 * asks the engine for a new target, whose answer's handler attaches to it, and that answer's
 * handler makes a DevToolsBrowser, files it in browsers_ under its session id, opens its page and
 * tells the client. On the reader thread, OnEvent routes session events to the filed browser and
 * drops a browser whose target detached, and OnEnd marks every browser gone. browsersMutex_ guards
 * browsers_, which both the reader thread and the callers' threads use; exitCode_ keeps the
 * outcome of the last failure.
 */
#include "Host/DevTools/DevToolsEngine.h"

#include "Host/DevTools/EngineLog.h"
#include "Host/DevTools/EngineObserver.h"
#include "Host/Public/Boundary.h"
#include "Shared/Public/String.h"

#include <fmt/format.h>

namespace
{
    namespace browser = host::browser;

    // The exit code for an engine that could not be started or is gone.
    constexpr std::int32_t kEngineUnavailable = 1;

    std::string PathText(const std::filesystem::path& path)
    {
        // The UTF-8 bytes are copied unchanged, so the text does not depend on the system's narrow
        // encoding.
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }

    // Chromium's --log-level for the engine's log severities above verbose.
    std::string LogLevelSwitch(std::int32_t severity)
    {
        // Example: 4 gives --log-level=2. Below 3 or above 5 no switch is added and Chromium keeps
        // its default.
        switch (severity)
        {
        case 3: // warning
            return "--log-level=1";
        case 4: // error
            return "--log-level=2";
        case 5: // fatal
            return "--log-level=3";
        default:
            return {};
        }
    }
}

host::devtools::DevToolsEngine& host::devtools::TheEngine()
{
    // Made on the first call, thread-safely; at program exit its destructor runs Shutdown.
    static DevToolsEngine engine;
    return engine;
}

host::browser::Engine& host::browser::GetEngine()
{
    return devtools::TheEngine();
}

host::devtools::DevToolsEngine::~DevToolsEngine()
{
    Shutdown();
}

void host::devtools::DevToolsEngine::Shutdown()
{
    // OnEnd, which the reader runs when Stop ends the engine, sees this flag and neither logs nor
    // walks the browsers.
    shuttingDown_.store(true);
    std::map<std::string, std::shared_ptr<DevToolsBrowser>, std::less<>> browsers;
    {
        std::lock_guard lock(browsersMutex_);
        // Swapped out under the lock, so events from now on find no browser.
        browsers.swap(browsers_);
    }
    for (auto& [session, browser] : browsers)
    {
        // Each browser stops sending and painting before the connection goes.
        browser->OnEngineGone();
    }
    // The reader may be answering a request at this moment: it ends while
    // the connection it answers through is still there.
    if (connection_)
    {
        connection_->Stop();
    }
    connection_.reset();
    browsers.clear();
    app_.reset();
    // Cleared so that a later Initialize starts afresh and the end of its engine is reported.
    shuttingDown_.store(false);
}

void host::devtools::DevToolsEngine::Kill()
{
    if (connection_)
    {
        // The connection stays; its reader sees the pipe end and OnEnd reports it like any engine
        // death.
        connection_->Kill();
    }
}

void host::devtools::DevToolsEngine::SetEngineProgram(std::filesystem::path program)
{
    engineProgram_ = std::move(program);
}

std::vector<std::string> host::devtools::DevToolsEngine::SubprocessArguments(const std::filesystem::path& engineProgram,
                                                                          const browser::Settings& settings,
                                                                          const browser::CommandLine& commandLine)
{
    // The engine program always comes first, the client's switches last.
    std::vector<std::string> arguments{"--vlm-engine=" + PathText(engineProgram)};
    if (!settings.logFile.empty())
    {
        arguments.push_back("--vlm-log-file=" + PathText(settings.logFile));
    }
    if (!settings.cachePath.empty())
    {
        arguments.push_back("--user-data-dir=" + PathText(settings.cachePath));
    }
    // Verbose takes --v=1 instead of a --log-level.
    if (settings.logSeverity == browser::kLogSeverityVerbose)
    {
        arguments.push_back("--v=1");
    }
    else if (const std::string level = LogLevelSwitch(settings.logSeverity); !level.empty())
    {
        arguments.push_back(level);
    }
    if (settings.noSandbox)
    {
        arguments.push_back("--no-sandbox");
    }
    // The other settings have no Chromium switch: it runs its own threads
    // (the multi-threaded message loop), always renders off-screen here
    // (uihost starts it headless), and finds its resources and locale packs
    // beside its program.
    for (const browser::Switch& item : commandLine.Switches())
    {
        // A switch x with value y gives --x=y; one with no value gives just --x.
        arguments.push_back(item.value.empty() ? "--" + item.name : "--" + item.name + "=" + item.value);
    }
    return arguments;
}

bool host::devtools::DevToolsEngine::Initialize(const browser::Settings& settings, std::shared_ptr<browser::App> app)
{
    // A second start while a connection exists is refused; every refusal stores exit code
    // kEngineUnavailable.
    if (connection_)
    {
        EngineLog(LogLevel::Error, "The browser engine is already running");
        exitCode_.store(kEngineUnavailable);
        return false;
    }
    if (engineProgram_.empty())
    {
        EngineLog(LogLevel::Error, "The browser engine was not found before it was started");
        exitCode_.store(kEngineUnavailable);
        return false;
    }
    browser::CommandLine commandLine;
    // The app may add switches before the arguments are built.
    host::boundary::Enter([&] { app->OnBeforeCommandLineProcessing(commandLine); });
    const std::vector<std::string> arguments = SubprocessArguments(engineProgram_, settings, commandLine);

    std::string error;
    // browserSubprocessPath is the program started; the engine's own program is handed to it as
    // --vlm-engine.
    std::unique_ptr<PipeProcess> process =
        PipeProcess::Start(settings.browserSubprocessPath, arguments, kSubprocessPipeSwitch, error);
    if (!process)
    {
        EngineLog(LogLevel::Error, fmt::format("The browser engine did not start: {}", error));
        exitCode_.store(kEngineUnavailable);
        return false;
    }
    // Set before the reader starts, since the getVersion handler reads app_.
    app_ = std::move(app);
    connection_ = std::make_unique<Connection>(
        std::move(process),
        [this](std::string_view method, Json& params, const std::string& sessionId) {
            OnEvent(method, params, sessionId);
        },
        [this](std::int32_t code) { OnEnd(code); });
    // Started before the first Send, so its answer is read.
    connection_->Start();
    // The engine's first answer says that it is up.
    connection_->Send("Browser.getVersion", Json::object(), {}, [this](const Json& result, const std::string& failure) {
        if (!failure.empty())
        {
            EngineLog(LogLevel::Error, fmt::format("The browser engine did not come up: {}", failure));
            return;
        }
        EngineLog(LogLevel::Debug, fmt::format("Browser engine {}", result.value("product", "")));
        // The local copy keeps the App alive through the call even if Shutdown resets app_
        // meanwhile.
        const std::shared_ptr<browser::App> app = app_;
        host::boundary::Enter([&] { app->OnContextInitialized(); });
    });
    // True means only that the process started; the engine is up once getVersion is answered.
    return true;
}

std::int32_t host::devtools::DevToolsEngine::GetExitCode() const
{
    return exitCode_.load();
}

void host::devtools::DevToolsEngine::OnEvent(std::string_view method, Json& params, const std::string& sessionId)
{
    if (sessionId.empty())
    {
        // Browser-level events carry no session; only a detach is acted on, and it names its
        // session in params.
        if (method == "Target.detachedFromTarget")
        {
            std::shared_ptr<DevToolsBrowser> gone;
            {
                std::lock_guard lock(browsersMutex_);
                const auto found = browsers_.find(params.value("sessionId", std::string()));
                if (found != browsers_.end())
                {
                    gone = found->second;
                    browsers_.erase(found);
                }
            }
            if (gone)
            {
                EngineLog(LogLevel::Error, fmt::format("The page of {:?} went away", gone->Name()));
                // Marked gone outside the lock, after leaving the map.
                gone->OnEngineGone();
            }
        }
        return;
    }
    std::shared_ptr<DevToolsBrowser> browser;
    {
        std::lock_guard lock(browsersMutex_);
        // Looked up under the lock, run outside it: a handler that calls FindBrowser takes
        // browsersMutex_ again, which a std::mutex does not allow on the thread that holds it.
        const auto found = browsers_.find(sessionId);
        if (found != browsers_.end())
        {
            browser = found->second;
        }
    }
    if (browser)
    {
        // Events of a session not in the map are dropped.
        browser->OnEvent(method, params);
    }
}

void host::devtools::DevToolsEngine::OnEnd(std::int32_t code)
{
    // A clean exit (0) and an unknown one (-1) both become 1; a positive code such as 3 stays 3.
    exitCode_.store(code > 0 ? code : kEngineUnavailable);
    if (shuttingDown_.load())
    {
        // The code is stored even while shutting down; only the log and the walk are skipped.
        return;
    }
    EngineLog(LogLevel::Error,
              fmt::format("The browser engine ended (exit code {}); its browsers no longer paint", code));
    // Browsers stay in browsers_; they are copied out so that OnEngineGone runs without the lock.
    std::vector<std::shared_ptr<DevToolsBrowser>> browsers;
    {
        std::lock_guard lock(browsersMutex_);
        for (auto& [session, browser] : browsers_)
        {
            browsers.push_back(browser);
        }
    }
    for (const std::shared_ptr<DevToolsBrowser>& browser : browsers)
    {
        browser->OnEngineGone();
    }
}

bool host::devtools::DevToolsEngine::CreateBrowser(const browser::WindowInfo& windowInfo,
                                                   std::shared_ptr<browser::Client> client, const std::u16string& url,
                                                   const browser::BrowserSettings& settings)
{
    if (!connection_ || !connection_->IsOpen())
    {
        // The stored code is at least 1: a connection whose reader has not yet recorded a code
        // reports -1, which becomes 1.
        exitCode_.store(connection_ ? std::max(connection_->ExitCode(), kEngineUnavailable) : kEngineUnavailable);
        return false;
    }
    if (!windowInfo.windowlessRenderingEnabled)
    {
        EngineLog(LogLevel::Error, "This browser engine makes windowless browsers only");
        exitCode_.store(kEngineUnavailable);
        return false;
    }
    const browser::Rect view = host::boundary::Enter([&] { return client->GetViewRect(); });
    // The client is asked for its size before anything is sent; a side of zero or less refuses the
    // browser.
    if (view.width <= 0 || view.height <= 0)
    {
        EngineLog(LogLevel::Error,
                  fmt::format("A browser cannot be laid out in a view of {}x{}", view.width, view.height));
        exitCode_.store(kEngineUnavailable);
        return false;
    }
    // The address goes from UTF-16 to UTF-8 for the protocol.
    std::string address = String(url).ToString(Encoding::Utf8);
    std::string name = windowInfo.windowName;
    // Pages start blank and load their address once the bridge is in: the
    // first script of the page already finds `cef`. Each page has a window
    // of its own: tabs of one window would hide all but the newest, and a
    // hidden page paints nothing.
    return connection_->Send(
        "Target.createTarget", Json{{"url", "about:blank"}, {"newWindow", true}}, {},
        [this, name, client, settings, view, address](const Json& result, const std::string& error) mutable {
            // CreateBrowser's return value only said that createTarget went out; this handler, on
            // the reader thread, learns the outcome, and on a refusal the client gets no
            // OnAfterCreated.
            if (!error.empty())
            {
                EngineLog(LogLevel::Error, fmt::format("The browser engine did not create {:?}: {}", name, error));
                return;
            }
            // The lambda is mutable so that the captured name, client and address can move on into
            // Attach.
            Attach(result.value("targetId", std::string()), std::move(name), std::move(client), settings, view,
                   std::move(address));
        });
}

void host::devtools::DevToolsEngine::Attach(const std::string& targetId, std::string name,
                                            std::shared_ptr<browser::Client> client, browser::BrowserSettings settings,
                                            browser::Rect view, std::string url)
{
    // flatten true carries the session's messages on this same connection, marked with their
    // sessionId, which Connection passes on to OnEvent.
    connection_->Send(
        "Target.attachToTarget", Json{{"targetId", targetId}, {"flatten", true}}, {},
        [this, name, client, settings, view, url](const Json& result, const std::string& error) {
            if (!error.empty())
            {
                EngineLog(LogLevel::Error, fmt::format("The browser engine did not attach {:?}: {}", name, error));
                return;
            }
            const std::string sessionId = result.value("sessionId", std::string());
            // Made on the reader thread from the answer's session id.
            auto browser = std::make_shared<DevToolsBrowser>(*connection_, name, sessionId, client, settings, view);
            {
                std::lock_guard lock(browsersMutex_);
                // Filed before Open, so the events that Open's commands bring already find the
                // browser.
                browsers_[sessionId] = browser;
            }
            browser->Open(url);
            // The client hears of the browser only once its page is set up and loading.
            host::boundary::Enter([&] { client->OnAfterCreated(browser); });
        });
}

bool host::devtools::DevToolsEngine::SetGlobalPreference(std::string_view name, bool value, std::string& error)
{
    // A headless Chromium has no spell checker: spell checking is off and
    // stays off.
    if (name == "browser.enable_spellchecking")
    {
        // Turning it off is accepted, since it is off already; turning it on, or any other name,
        // fails with the reason in `error`.
        if (!value)
        {
            return true;
        }
        error = "spell checking is not available in this engine";
        return false;
    }
    error = fmt::format("the engine has no preference {:?}", name);
    return false;
}

std::shared_ptr<host::devtools::DevToolsBrowser> host::devtools::DevToolsEngine::FindBrowser(std::string_view name)
{
    std::lock_guard lock(browsersMutex_);
    // When names repeat, the map's order decides: the match whose session id sorts last is
    // returned.
    std::shared_ptr<DevToolsBrowser> newest;
    for (auto& [session, browser] : browsers_)
    {
        if (browser->Name() == name)
        {
            newest = browser;
        }
    }
    return newest;
}

bool host::devtools::EvaluateInPage(std::string_view name, const std::string& code)
{
    const std::shared_ptr<DevToolsBrowser> browser = TheEngine().FindBrowser(name);
    if (!browser)
    {
        // True only means that a browser of that name was found; a gone one sends nothing.
        return false;
    }
    browser->Evaluate(code);
    return true;
}

std::uint64_t host::devtools::PaintsTaken(std::string_view name)
{
    const std::shared_ptr<DevToolsBrowser> browser = TheEngine().FindBrowser(name);
    // 0 when no browser has that name.
    return browser ? browser->PaintsTaken() : 0;
}
