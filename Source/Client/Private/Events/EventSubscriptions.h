/*
 * Collects the tokens that the shared EventsManager returns for one subscriber, so that one
 * UnsubscribeAll call ends all of them.
 */
#pragma once

#include "Client/Private/Events/EventSubscriptionToken.h"
#include "Client/Private/Events/EventsManager.h"
#include "Shared/Public/Singleton.h"

#include <cstdint>
#include <vector>

// The subscriptions of one subscriber, ended together in its Terminate.
class EventSubscriptions
{
public:
    template <typename Subscriber, typename Event>
    void Subscribe(void (Subscriber::*method)(Event&), Subscriber* instance, std::int32_t priority = 0,
                   SourceLocation location = SourceLocation::current())
    {
        tokens_.push_back(Singleton<EventsManager>::Get().Subscribe(method, instance, priority, location));
    }

    void UnsubscribeAll()
    {
        for (const EventSubscriptionToken token : tokens_)
        {
            Singleton<EventsManager>::Get().Unsubscribe(token);
        }
        // The list is cleared after the loop so that a second UnsubscribeAll passes no old tokens;
        // tokens the bus no longer knows are ignored by EventsManager::Unsubscribe anyway.
        tokens_.clear();
    }

private:
    std::vector<EventSubscriptionToken> tokens_;
};
