#pragma once

#include "Client/Private/CEF/BrowserInput.h"
#include "Client/Private/Events/EventSubscriptionToken.h"
#include "Shared/Public/Singleton.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CEFBrowser;
class MyCefApp;

// The browser engine in the game process: started once the game window
// exists, ready when the engine says so (events::cef::ready, on an engine
// thread), and the maker of every browser. It also routes the game window's
// keyboard and mouse to the browsers that capture input.
class CEF
{
    friend class Singleton<CEF>;

public:
    // Called by MyCefApp on an engine thread: sets ready, logs and emits
    // events::cef::ready there.
    void OnMyCefAppReady();

    bool IsReady() const noexcept
    {
        return ready_.load();
    }

    // A new browser named `name` that will load `url`, drawn at layer
    // `zIndex`; empty before the engine is ready or when the engine refuses
    // it. It is usable once the engine has created it. Any thread.
    std::shared_ptr<CEFBrowser> CreateBrowser(const std::string& name, const std::string& url, std::uint32_t zIndex);

    // A browser the engine created joins the list input is routed through.
    void RegisterBrowser(std::shared_ptr<CEFBrowser> browser);

    // The browsers the engine created, in creation order.
    std::vector<std::shared_ptr<CEFBrowser>> Browsers();

    // A window message of the game window, offered after every other
    // handler: (handled, result). Handled (result 0) when a browser captures
    // input; only while the game's menu is not open and the window is active.
    std::pair<bool, std::int32_t> OnWindowMessage(std::uint32_t message, std::uint32_t wParam, std::int32_t lParam);

private:
    CEF() = default;
    void Initialize();
    void Terminate();

    std::vector<EventSubscriptionToken> subscriptions_;
    std::shared_ptr<MyCefApp> app_;
    std::atomic<bool> ready_{false};
    std::recursive_mutex browsersMutex_;
    std::vector<std::shared_ptr<CEFBrowser>> browsers_;
    // Guarded by browsersMutex_, on the game thread.
    BrowserInput input_;
};
