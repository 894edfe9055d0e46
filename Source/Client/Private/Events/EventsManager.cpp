#include "Client/Private/Events/EventsManager.h"

#include <algorithm>
#include <exception>

EventSubscriptionToken EventsManager::Insert(Subscription subscription)
{
    std::lock_guard lock(mutex_);
    subscription.id = nextId_++;
    // Behind every record of the same or a higher priority: equal priorities
    // are delivered in subscription order.
    auto position = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                                 [&](const Subscription& s) { return s.priority < subscription.priority; });
    const std::uint32_t id = subscription.id;
    subscriptions_.insert(position, std::move(subscription));
    return EventSubscriptionToken{id};
}

void EventsManager::Unsubscribe(EventSubscriptionToken token)
{
    std::lock_guard lock(mutex_);
    subscriptions_.remove_if([&](const Subscription& s) { return s.id == token.id; });
}

std::size_t EventsManager::SubscriptionCount()
{
    std::lock_guard lock(mutex_);
    return subscriptions_.size();
}

void EventsManager::ReportFailedHandler(std::string_view eventTypeName, const std::source_location& emitter,
                                        const Subscription& subscription)
{
    LOG_ERROR("Got an unhandled exception while emitting {} from {}:{}", eventTypeName, emitter.file_name(),
              emitter.line());
    LOG_ERROR(" In handler at {}:{}", subscription.location.file_name(), subscription.location.line());
}

void EventsManager::Deliver(event::base& event, const void* eventType, std::string_view eventTypeName,
                            const std::source_location& location)
{
    std::lock_guard lock(mutex_);
    // A list iterator survives insertions and removals of other records, so
    // handlers may change the list while the pass stands on their own record.
    for (auto it = subscriptions_.begin(); it != subscriptions_.end(); ++it)
    {
        if (it->eventType != eventType)
        {
            continue;
        }
        try
        {
            event.OnBeforeDelivery();
            it->dispatcher(event, it->handler);
        }
        catch (const std::exception& e)
        {
            ReportFailedHandler(eventTypeName, location, *it);
            LOG_ERROR("Info: {}", e.what());
        }
        catch (...)
        {
            ReportFailedHandler(eventTypeName, location, *it);
            LOG_ERROR("No information about this exception");
        }
    }
}
