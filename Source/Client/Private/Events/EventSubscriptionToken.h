#pragma once

#include <cstdint>

// Names one subscription. Destroying it does not unsubscribe: subscribers keep
// their tokens and hand them to EventsManager::Unsubscribe in Terminate.
struct EventSubscriptionToken
{
    std::uint32_t id = 0;
};
