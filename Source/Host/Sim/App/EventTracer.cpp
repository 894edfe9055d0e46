/*
 * Subscribes one long-lived tracer to four event types (winmain, samp ready, update and cef ready)
 * and records the type name of each delivered event in the trace.
 */
#include "Host/Sim/App/EventTracer.h"

#include "Client/Private/Events/Events.h"
#include "Client/Private/Events/EventsManager.h"
#include "Host/Sim/Scenario/Trace.h"

namespace host::sim
{
    namespace
    {
        class EventTracer
        {
        public:
            template <typename Event>
            void OnEvent(Event&)
            {
                trace::Record({{"type", "event"}, {"event", TypeName<Event>()}});
            }
        };
    }

    void StartEventTracer()
    {
        // Static, so the object the bus calls stays alive for the life of the process.
        static EventTracer tracer;
        EventsManager& bus = Singleton<EventsManager>::Get();
        bus.Subscribe(&EventTracer::OnEvent<events::game::winmain>, &tracer);
        bus.Subscribe(&EventTracer::OnEvent<events::samp::ready>, &tracer);
        bus.Subscribe(&EventTracer::OnEvent<events::game::update>, &tracer);
        bus.Subscribe(&EventTracer::OnEvent<events::cef::ready>, &tracer);
    }
}
