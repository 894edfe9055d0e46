#pragma once

#include "Client/Private/Events/EventSubscriptions.h"
#include "Client/Private/Events/Events.h"
#include "Client/Private/UI/UIValues.h"
#include "Host/Public/GameAddress.h"
#include "Shared/Public/Singleton.h"
#include "Shared/Public/String.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class CEFBrowser;

// Owns the main web interface: the browser "UI/Main" over the whole screen,
// opened when the engine is ready and shown once the page has loaded and the
// game is being played. It creates the interface singletons, keeps the values
// several sources change (money, the player count and list, the minimap's
// place), lends SA:MP's mouse cursor to whoever asks, and ends the game when
// the page asks.
class UserInterface
{
    friend class Singleton<UserInterface>;

public:
    // The server gave (or took, with a negative amount) money: the sum is
    // pushed. The sum wraps around at 32 bits, as the server's own does.
    void GiveMoney(std::int32_t amount);
    void ResetMoney();
    std::int32_t Money() const noexcept
    {
        return money_;
    }

    // A player joined or left the server.
    void AddPlayer();
    void RemovePlayer();
    // Stores the count and pushes it, except that a rise of less than 25
    // within 200 ms of the last push is held back until a later change is
    // pushed, so that a burst of joins costs the page one update.
    void SetPlayersCount(std::uint32_t count);
    std::uint32_t PlayersCount() const noexcept
    {
        return playersCount_;
    }
    // The player list is to be built again on the next frame.
    bool IsPlayerListDirty() const noexcept
    {
        return playerListDirty_;
    }

    // While anyone holds it, SA:MP shows its mouse cursor (and keeps it shown
    // every frame); when the last holder lets go it is hidden and the
    // player's input comes back. Game thread.
    void RequestCursor(const std::string& name);
    void ReleaseCursor(const std::string& name);
    bool IsCursorHeld() const;

    // Back to the page "interface".
    void ResetPage();

    // The main browser, once the engine has made it.
    std::shared_ptr<CEFBrowser> Browser() const;
    // The page has reported "ui:ready".
    bool IsUiReady() const noexcept
    {
        return uiReady_;
    }

    // Where the main page is loaded from: the file of the game folder, or
    // with `localhost` the development server.
    static std::string PageAddress(bool localhost);

    // "speedostyle": the argument as an unsigned number (std::stoul's rules
    // and errors, 32 bits); 1 to 3 are stored and pushed, anything else gets
    // a line in the chat.
    static void OnSpeedometerStyleCommand(const String& arguments);

    // The main browser's name and layer, and the chat window's layer below it.
    static constexpr const char* kBrowserName = "UI/Main";
    static constexpr std::uint32_t kBrowserLayer = 1;
    static constexpr std::int32_t kChatWindowLayer = 0;
    static constexpr const char* kDevelopmentServer = "http://localhost:3000/";

    static constexpr std::uint32_t kPlayersCountInterval = 200;
    static constexpr std::uint32_t kPlayersCountJump = 25;

private:
    UserInterface() = default;
    void Initialize();
    void Terminate();

    void OnCefReady(events::cef::ready& event);
    void OnUpdate(events::game::update& event);
    void UpdatePlayerList();
    void UpdateDisplayMode();
    void InstallRadarPatches();

    // The game's radar drawing hands its two sprites' rectangles here.
    void OnRadarRectangle(std::size_t site, GameAddress rectangle);
    friend struct RadarEntry;

    EventSubscriptions subscriptions_;
    mutable std::mutex browserMutex_;
    std::shared_ptr<CEFBrowser> browser_;

    std::atomic<std::int32_t> money_{0};
    std::atomic<bool> playerListDirty_{false};
    std::atomic<std::uint32_t> playersCount_{0};
    std::atomic<std::uint32_t> playersCountSentAt_{0};

    mutable std::mutex cursorMutex_;
    std::set<std::string> cursorHolders_;

    // Written on the engine's thread, read by the game's.
    std::atomic<bool> exitRequested_{false};
    std::atomic<bool> uiReady_{false};

    // Game thread: the radar's rectangles and the calls they came through.
    UIRect minimapRect_{};
    std::array<GameAddress, 2> radarTargets_{};
};
