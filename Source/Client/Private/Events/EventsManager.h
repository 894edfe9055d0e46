#pragma once

#include "Client/Private/Events/Event.h"
#include "Client/Private/Events/EventSubscriptionToken.h"
#include "Client/Private/Events/HandlerPayload.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/Singleton.h"
#include "Shared/Public/SourceLocation.h"

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string_view>

namespace detail
{
    // One address per event type: the identity the bus matches on.
    template <typename Event>
    const void* EventTypeId() noexcept
    {
        static const char id = 0;
        return &id;
    }

    using EventDispatcher = void (*)(event::base& event, const HandlerPayload& handler);

    // The four error lines of a handler payload that does not hold the
    // handler type of the event being dispatched. Kept out of line so that
    // the dispatchers stay small.
    [[gnu::cold]] void ReportUnknownPayload(std::string_view eventTypeName, std::string_view storedTypeName,
                                            const void* event);

    // Unwraps the stored handler of an Event subscription and calls it where it
    // is stored: the bus keeps a record, and so its handler, in place until no
    // emission stands on it any more.
    template <typename Event>
    void DispatchEvent(event::base& event, const HandlerPayload& handler)
    {
        using Handler = std::function<void(Event&)>;
        const Handler* stored = handler.As<Handler>();
        if (stored == nullptr) [[unlikely]]
        {
            ReportUnknownPayload(TypeName<Event>(), handler.TypeNameOfValue(), &event);
            return;
        }
        (*stored)(static_cast<Event&>(event));
    }
}

// Synchronous, typed event bus. One recursive lock covers every operation,
// including the whole of an emission, so handlers may emit, subscribe and
// unsubscribe on the same thread. A record unsubscribed while an emission runs
// is only marked, skipped from then on, and unlinked when the outermost
// emission ends; so a handler may even unsubscribe itself.
class EventsManager
{
    friend class Singleton<EventsManager>;

public:
    template <typename Subscriber, typename Event>
    EventSubscriptionToken Subscribe(void (Subscriber::*method)(Event&), Subscriber* instance,
                                     std::int32_t priority = 0,
                                     SourceLocation location = SourceLocation::current())
    {
        std::function<void(Event&)> handler = [method, instance](Event& event) { (instance->*method)(event); };
        return Insert(Subscription{0, priority, location, detail::EventTypeId<Event>(),
                                   &detail::DispatchEvent<Event>, HandlerPayload(std::move(handler))});
    }

    void Unsubscribe(EventSubscriptionToken token);

    template <typename Event>
    void Emit(Event& event, SourceLocation location = SourceLocation::current())
    {
        Deliver(event, detail::EventTypeId<Event>(), TypeName<Event>(), location);
    }

    // The records that are subscribed, not counting those only waiting to be
    // unlinked.
    std::size_t SubscriptionCount();

private:
    struct Subscription
    {
        std::uint32_t id;
        std::int32_t priority;
        SourceLocation location;
        const void* eventType;
        detail::EventDispatcher dispatcher;
        HandlerPayload handler;
        bool unsubscribed = false;
    };

    EventsManager() = default;

    void Initialize() {}
    void Terminate() {}

    EventSubscriptionToken Insert(Subscription subscription);
    void Deliver(event::base& event, const void* eventType, std::string_view eventTypeName,
                 const SourceLocation& location);
    static void ReportFailedHandler(std::string_view eventTypeName, const SourceLocation& emitter,
                                    const Subscription& subscription);
    void UnlinkUnsubscribed();

    std::recursive_mutex mutex_;
    std::uint32_t nextId_ = 0;
    std::list<Subscription> subscriptions_;
    // Emissions in progress on the thread that holds the lock, nested ones
    // included, and the records marked while they ran.
    unsigned emissionDepth_ = 0;
    std::size_t unsubscribedCount_ = 0;
};
