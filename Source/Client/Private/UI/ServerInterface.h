#pragma once

#include "Client/Private/Game/SAMP/ServerMessageSinks.h"
#include "Shared/Public/BridgeValue.h"
#include "Shared/Public/Singleton.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

class CEFBrowser;

// The game server's own interfaces inside the main page (a shop, a menu, a
// form): the server opens one by name, sends it events and closes it; the
// page sends typed events back and closes itself, and the player closes it
// with Escape. While one is open the page has the cursor and the keyboard.
// One is open at a time.
//
// Server messages and Escape arrive on the game thread, the page's events on
// the engine's thread; what the page sends goes out on the game thread.
class ServerInterface final : public IServerInterfaceSink
{
    friend class Singleton<ServerInterface>;

public:
    // The holder name of the cursor and the page's input.
    static constexpr const char* kHolder = "ServerInterface";

    // The main page is ready: server messages reach it from now on.
    void SetBrowser(std::shared_ptr<CEFBrowser> browser);

    // IServerInterfaceSink: the server's messages 11, 12 and 13. The name is
    // ANSI as it came.
    bool HasBrowser() const override;
    bool IsOpen() const override
    {
        return active_;
    }
    void Open(const std::string& name, BitStream& parameters) override;
    void Event(const std::string& name, BitStream& parameters) override;
    void Close() override;

    // Ends the open interface; with `notifyServer` the server hears of it.
    void Close(bool notifyServer);
    // The page or the player closed it.
    void CloseByUser();

    // Escape (released) closes the open interface unless the game's menu is
    // up; (handled, result) for the window procedure chain.
    std::pair<bool, std::int32_t> OnWindowMessage(std::uint32_t message, std::uint32_t wParam, std::int32_t lParam);

private:
    ServerInterface() = default;
    void Initialize();
    void Terminate();

    std::shared_ptr<CEFBrowser> Browser() const;
    void Run(const std::string& call) const;
    // "srvint:sendEvent" from the page.
    void OnPageEvent(const bridge::List& arguments);

    mutable std::mutex browserMutex_;
    std::shared_ptr<CEFBrowser> browser_;
    std::atomic<bool> active_{false};
};
