/*
 * Starts the browser engine, keeps the list of created browsers and routes game-window input to
 * them. Initialize starts the engine with settings rooted at the engine folder and a MyCefApp, and
 * crashes the process on failure. OnMyCefAppReady later sets the ready flag that CreateBrowser
 * checks. A new browser joins browsers_ only when it calls RegisterBrowser after the engine has
 * created it. OnWindowMessage translates each message once under browsersMutex_ and sends the
 * event to every registered browser that captures input.
 */
#include "Client/Private/CEF/CEF.h"

#include "Client/Private/CEF/CEFBrowser.h"
#include "Client/Private/CEF/EngineFolder.h"
#include "Client/Private/CEF/MyCefApp.h"
#include "Client/Private/Crashes/CrashHandler.h"
#include "Client/Private/Events/Events.h"
#include "Client/Private/Events/EventsManager.h"
#include "Client/Private/Game/SA/SA.h"
#include "Client/Private/GameWindow.h"
#include "Host/Public/BrowserEngine.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/String.h"

namespace
{
    namespace browser = host::browser;

    browser::Settings EngineSettings()
    {
        const std::filesystem::path folder = EngineFolder();
        browser::Settings settings;
        settings.noSandbox = true;
        settings.browserSubprocessPath = folder / "uihost.exe";
        // The engine runs its message loop on its own threads, so the game loop never pumps it.
        settings.multiThreadedMessageLoop = true;
        // Browsers paint into buffers that CEFBrowser copies into game textures instead of owning
        // windows.
        settings.windowlessRenderingEnabled = true;
        settings.cachePath = folder / "cache";
        settings.logFile = folder / "cef.log";
        settings.logSeverity = browser::kLogSeverityVerbose;
        settings.resourcesDirPath = folder;
        settings.localesDirPath = folder / "locales";
        return settings;
    }
}

void CEF::Initialize()
{
    const browser::Settings settings = EngineSettings();
    LOG_TRACE("Initializing CEF...");
    app_ = std::make_shared<MyCefApp>();
    if (!browser::GetEngine().Initialize(settings, app_))
    {
        // A failed start is fatal: the engine's exit code is logged, then ManualCrash is called.
        LOG_CRITICAL("Failed to initialize CEF! Error code: {}", browser::GetEngine().GetExitCode());
        CrashHandler::ManualCrash("CEF initialization failed");
    }
    LOG_INFO("CEF initialized");
}

void CEF::Terminate()
{
    // The engine and its browsers live as long as the process.
    subscriptions_.clear();
}

void CEF::OnMyCefAppReady()
{
    ready_.store(true);
    LOG_DEBUG("CEF is ready");
    events::cef::ready ready;
    Singleton<EventsManager>::Get().Emit(ready);
}

std::shared_ptr<CEFBrowser> CEF::CreateBrowser(const std::string& name, const std::string& url, std::uint32_t zIndex)
{
    // Before the engine reports ready no browser can be made, and callers get an empty pointer.
    if (!ready_.load())
    {
        LOG_ERROR("Trying to create CEFBrowser with url {:?} while CEF is not ready yet", url);
        return {};
    }
    browser::WindowInfo windowInfo;
    windowInfo.windowName = name;
    windowInfo.parentWindow = SA::MainWindow();
    windowInfo.windowlessRenderingEnabled = true;
    windowInfo.runtimeStyle = browser::kRuntimeStyleAlloy;

    browser::BrowserSettings settings;
    settings.windowlessFrameRate = 60;
    settings.remoteFonts = browser::State::Enabled;
    settings.javascript = browser::State::Enabled;
    settings.javascriptAccessClipboard = browser::State::Enabled;
    settings.javascriptDomPaste = browser::State::Enabled;
    settings.webgl = browser::State::Enabled;

    // The client object exists before the engine browser does; script and input do nothing until
    // the engine calls its OnAfterCreated.
    auto created = std::make_shared<CEFBrowser>(name, zIndex);
    // The URL is read as UTF-8 and handed to the engine as UTF-16.
    const std::u16string address = String(url, Encoding::Utf8).ToWide();
    if (!browser::GetEngine().CreateBrowser(windowInfo, created, address, settings))
    {
        LOG_ERROR("Failed to create browser {:?} with url {:?}: {}", name, url, browser::GetEngine().GetExitCode());
        return {};
    }
    // Every browser gets a debug:log handler. Argument 0 is the event name, so the logged text is
    // argument 1, and it is skipped unless it is a string. A C callback set through
    // ListenOnJSEvents bypasses this handler.
    created->AddEventHandler("debug:log", [name](const bridge::List& arguments) {
        if (arguments.size() > 1 && arguments[1].GetType() == bridge::Type::String)
        {
            LOG_DEBUG("[CEFBrowser {:?}] JS: {}", name, arguments[1].GetString());
        }
    });
    return created;
}

void CEF::RegisterBrowser(std::shared_ptr<CEFBrowser> browser)
{
    std::lock_guard lock(browsersMutex_);
    browsers_.push_back(std::move(browser));
}

std::vector<std::shared_ptr<CEFBrowser>> CEF::Browsers()
{
    std::lock_guard lock(browsersMutex_);
    // Returns a copy so callers can walk the list without holding browsersMutex_.
    return browsers_;
}

std::pair<bool, std::int32_t> CEF::OnWindowMessage(std::uint32_t message, std::uint32_t wParam, std::int32_t lParam)
{
    // Messages pass through untouched while the game menu is open, before the game window
    // singleton exists, or while the window is inactive.
    if (SA::IsMenuOpen() || !Singleton<GameWindow>::IsInitialized() || !Singleton<GameWindow>::Get().IsActive())
    {
        return {false, 0};
    }
    // The lock is held across translation and delivery, so a browser registering from an engine
    // thread waits until this message has reached the current list.
    std::lock_guard lock(browsersMutex_);
    const std::optional<BrowserInput::Event> event = input_.Translate(message, wParam, lParam);
    if (!event)
    {
        return {false, 0};
    }
    bool captured = false;
    // Every capturing browser gets the same event, not just the topmost layer.
    for (const std::shared_ptr<CEFBrowser>& browser : browsers_)
    {
        if (!browser->CapturesInput())
        {
            continue;
        }
        captured = true;
        browser->WithHost([&](browser::BrowserHost& host) {
            switch (event->kind)
            {
            case BrowserInput::Kind::Key:
                host.SendKeyEvent(event->key);
                break;
            case BrowserInput::Kind::MouseMove:
                host.SendMouseMoveEvent(event->mouse, event->mouseLeave);
                break;
            case BrowserInput::Kind::MouseClick:
                host.SendMouseClickEvent(event->mouse, event->button, event->mouseUp, event->clickCount);
                break;
            case BrowserInput::Kind::MouseWheel:
                host.SendMouseWheelEvent(event->mouse, event->deltaX, event->deltaY);
                break;
            }
        });
    }
    // Only moves that no browser took are remembered, so a later leave reports the last position
    // seen while input went to the game.
    if (event->kind == BrowserInput::Kind::MouseMove && !event->mouseLeave && !captured)
    {
        input_.RememberPosition(event->mouse.x, event->mouse.y);
    }
    // Any capturing browser marks the message handled with result 0, even when WithHost found no
    // host to send to.
    return {captured, 0};
}
