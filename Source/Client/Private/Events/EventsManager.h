#pragma once

#include "Client/Private/Events/Event.h"
#include "Client/Private/Events/EventSubscriptionToken.h"
#include "Client/Private/Events/HandlerPayload.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/Singleton.h"

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <source_location>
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

    // Unwraps the stored handler of an Event subscription and calls it.
    template <typename Event>
    void DispatchEvent(event::base& event, const HandlerPayload& handler)
    {
        using Handler = std::function<void(Event&)>;
        const Handler* stored = handler.As<Handler>();
        if (stored == nullptr)
        {
            LOG_ERROR("Unknown event handler payload. Don't know how to dispatch it");
            LOG_ERROR("Trying to handle event of type {}", TypeName<Event>());
            LOG_ERROR("Type stored in the payload: {}", handler.TypeNameOfValue());
            LOG_ERROR("Event object: {}", fmt::ptr(&event));
            return;
        }
        Handler call = *stored;
        call(static_cast<Event&>(event));
    }
}

// Synchronous, typed event bus. One recursive lock covers every operation,
// including the whole of an emission, so handlers may emit, subscribe and
// unsubscribe other records on the same thread.
class EventsManager
{
    friend class Singleton<EventsManager>;

public:
    template <typename Subscriber, typename Event>
    EventSubscriptionToken Subscribe(void (Subscriber::*method)(Event&), Subscriber* instance,
                                     std::int32_t priority = 0,
                                     std::source_location location = std::source_location::current())
    {
        std::function<void(Event&)> handler = [method, instance](Event& event) { (instance->*method)(event); };
        return Insert(Subscription{0, priority, location, detail::EventTypeId<Event>(),
                                   &detail::DispatchEvent<Event>, HandlerPayload(std::move(handler))});
    }

    void Unsubscribe(EventSubscriptionToken token);

    template <typename Event>
    void Emit(Event& event, std::source_location location = std::source_location::current())
    {
        Deliver(event, detail::EventTypeId<Event>(), TypeName<Event>(), location);
    }

    std::size_t SubscriptionCount();

private:
    struct Subscription
    {
        std::uint32_t id;
        std::int32_t priority;
        std::source_location location;
        const void* eventType;
        detail::EventDispatcher dispatcher;
        HandlerPayload handler;
    };

    EventsManager() = default;

    void Initialize() {}
    void Terminate() {}

    EventSubscriptionToken Insert(Subscription subscription);
    void Deliver(event::base& event, const void* eventType, std::string_view eventTypeName,
                 const std::source_location& location);
    static void ReportFailedHandler(std::string_view eventTypeName, const std::source_location& emitter,
                                    const Subscription& subscription);

    std::recursive_mutex mutex_;
    std::uint32_t nextId_ = 0;
    std::list<Subscription> subscriptions_;
};
