#pragma once

#include "Client/Private/Events/EventSubscriptionToken.h"
#include "Client/Private/Events/Events.h"
#include "Host/Public/GameAddress.h"
#include "Shared/Public/Singleton.h"

#include <atomic>
#include <mutex>
#include <vector>

// Notices the SAMPFUNCS plug-in, which players may load into the game, and
// tells whether its console is open: keys the system handles itself are left
// alone while the player types there. The plug-in may be loaded at any time,
// so it is looked for on every frame until it is found.
class SampfuncsCompat
{
    friend class Singleton<SampfuncsCompat>;

public:
    bool IsPresent() const noexcept
    {
        return module_ != 0;
    }

    // False while the plug-in is absent or lacks the export; otherwise its
    // own answer.
    bool IsConsoleOpened();

private:
    SampfuncsCompat() = default;
    void Initialize();
    void Terminate();

    void OnUpdate(events::game::update& event);

    std::atomic<GameAddress> module_{0};
    std::once_flag exportLookup_;
    GameAddress isConsoleOpened_ = 0;
    std::vector<EventSubscriptionToken> tokens_;
};
