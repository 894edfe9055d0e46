#pragma once

#include "Shared/Public/Singleton.h"

#include <atomic>
#include <cstdint>

// Owns the main web interface and the values several sources change: the
// player's money and the number of players on the server, which the network
// client updates from the server's messages and the page shows through CEFUI.
// It creates the interface singletons it owns and ends them in reverse.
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

    // The chat window's place among the rendering layers.
    static constexpr std::int32_t kChatWindowLayer = 0;

    static constexpr std::uint32_t kPlayersCountInterval = 200;
    static constexpr std::uint32_t kPlayersCountJump = 25;

private:
    UserInterface() = default;
    void Initialize();
    void Terminate();

    std::atomic<std::int32_t> money_{0};
    std::atomic<bool> playerListDirty_{false};
    std::atomic<std::uint32_t> playersCount_{0};
    std::atomic<std::uint32_t> playersCountSentAt_{0};
};
