/*
 * Implements the bus's locked record list. Insert gives each subscription a fresh id and files it
 * by descending priority. Deliver walks the list and calls the dispatcher of each matching record.
 * Unsubscribe erases a record at once, or only marks it while a delivery is running.
 * emissionDepth_ and unsubscribedCount_ tie these together: the last delivery to end unlinks every
 * marked record. An exception from a handler is logged with the emitter's and the handler's
 * locations, and delivery goes on with the next record.
 */
#include "Client/Private/Events/EventsManager.h"

#include <algorithm>
#include <exception>

void detail::ReportUnknownPayload(std::string_view eventTypeName, std::string_view storedTypeName, const void* event)
{
    LOG_ERROR("Unknown event handler payload. Don't know how to dispatch it");
    LOG_ERROR("Trying to handle event of type {}", eventTypeName);
    LOG_ERROR("Type stored in the payload: {}", storedTypeName);
    LOG_ERROR("Event object: {}", fmt::ptr(event));
}

EventSubscriptionToken EventsManager::Insert(Subscription subscription)
{
    std::lock_guard lock(mutex_);
    // The id is taken under the lock, so subscribers on different threads always get distinct
    // tokens.
    subscription.id = nextId_++;
    // Behind every record of the same or a higher priority: equal priorities
    // are delivered in subscription order.
    auto position = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                                 [&](const Subscription& s) { return s.priority < subscription.priority; });
    // Example for the search above: with priorities 5, 0, 0 in the list, a new 0 lands after the
    // second 0, and a new 3 lands between the 5 and the first 0.
    const std::uint32_t id = subscription.id;
    subscriptions_.insert(position, std::move(subscription));
    return EventSubscriptionToken{id};
}

void EventsManager::Unsubscribe(EventSubscriptionToken token)
{
    std::lock_guard lock(mutex_);
    // The unsubscribed test makes a repeated Unsubscribe of an already marked token do nothing, so
    // unsubscribedCount_ counts each record once.
    auto record = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                               [&](const Subscription& s) { return s.id == token.id && !s.unsubscribed; });
    if (record == subscriptions_.end())
    {
        return;
    }
    if (emissionDepth_ == 0)
    {
        subscriptions_.erase(record);
        return;
    }
    // An emission may stand on this record, or on its handler.
    record->unsubscribed = true;
    ++unsubscribedCount_;
}

std::size_t EventsManager::SubscriptionCount()
{
    std::lock_guard lock(mutex_);
    // Marked records are still linked, so they are taken off the list's size.
    return subscriptions_.size() - unsubscribedCount_;
}

void EventsManager::UnlinkUnsubscribed()
{
    if (unsubscribedCount_ != 0)
    {
        subscriptions_.remove_if([](const Subscription& s) { return s.unsubscribed; });
        unsubscribedCount_ = 0;
    }
}

void EventsManager::ReportFailedHandler(std::string_view eventTypeName, const SourceLocation& emitter,
                                        const Subscription& subscription)
{
    LOG_ERROR("Got an unhandled exception while emitting {} from {}:{}", eventTypeName, emitter.file_name(),
              emitter.line());
    LOG_ERROR(" In handler at {}:{}", subscription.location.file_name(), subscription.location.line());
}

void EventsManager::Deliver(event::base& event, const void* eventType, std::string_view eventTypeName,
                            const SourceLocation& location)
{
    std::lock_guard lock(mutex_);
    // Records stay linked until the outermost pass ends, even when they are
    // unsubscribed meanwhile, and a list iterator survives insertions; so
    // handlers may change the list while passes stand on any record.
    struct PassEnd
    {
        EventsManager& bus;
        ~PassEnd()
        {
            // Only the outermost pass unlinks, because the nested passes below it may still stand
            // on marked records.
            if (--bus.emissionDepth_ == 0)
            {
                bus.UnlinkUnsubscribed();
            }
        }
    };
    ++emissionDepth_;
    const PassEnd passEnd{*this};
    for (auto it = subscriptions_.begin(); it != subscriptions_.end(); ++it)
    {
        if (it->eventType != eventType || it->unsubscribed)
        {
            continue;
        }
        try
        {
            // OnBeforeDelivery runs before each handler and inside the try, so an exception it
            // throws is reported like one from the handler.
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
