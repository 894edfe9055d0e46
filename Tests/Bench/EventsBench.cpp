#include "Client/Private/Events/Events.h"
#include "Client/Private/Events/EventsManager.h"
#include "Ratios.h"
#include "Support/LogCapture.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace
{
    constexpr int kSubscribers = 7;

    // The handler does nothing but increment, so its own work barely shows in the timing.
    struct Counter
    {
        std::uint64_t count = 0;

        void OnUpdate(events::game::update&)
        {
            ++count;
        }
    };

    // One emission of the per-frame event, divided by its subscriber count.
    void BM_EmitPerSubscriber(benchmark::State& state)
    {
        LogCapture log;
        Singleton<EventsManager>::Initialize();
        EventsManager& bus = Singleton<EventsManager>::Get();
        // The counters live on this stack frame, so every subscription must be removed before the
        // function returns; the loop over tokens further down does that ahead of Terminate.
        Counter counters[kSubscribers];
        std::vector<EventSubscriptionToken> tokens;
        for (Counter& counter : counters)
        {
            tokens.push_back(bus.Subscribe(&Counter::OnUpdate, &counter));
        }
        events::game::update update;
        for (auto _ : state)
        {
            bus.Emit(update);
        }
        // Reading one count after the loop keeps the increments from being dropped as dead stores.
        benchmark::DoNotOptimize(counters[0].count);
        state.SetItemsProcessed(state.iterations() * kSubscribers);
        for (EventSubscriptionToken token : tokens)
        {
            bus.Unsubscribe(token);
        }
        // Terminate runs only after all seven tokens are unsubscribed, so the singleton never
        // shuts down with subscribers to these stack objects still attached.
        Singleton<EventsManager>::Terminate();
    }

    // The same handlers called directly through std::function.
    void BM_DirectFunctionCall(benchmark::State& state)
    {
        Counter counters[kSubscribers];
        std::vector<std::function<void(events::game::update&)>> handlers;
        for (Counter& counter : counters)
        {
            // Each lambda captures its counter by reference, so the handlers vector must not
            // outlive the counters array.
            handlers.emplace_back([&counter](events::game::update& e) { counter.OnUpdate(e); });
        }
        events::game::update update;
        for (auto _ : state)
        {
            for (auto& handler : handlers)
            {
                handler(update);
            }
            // ClobberMemory stops the compiler from merging the seven increments across iterations
            // into one.
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(counters[0].count);
        state.SetItemsProcessed(state.iterations() * kSubscribers);
    }

    // These registrations sit inside the anonymous namespace, which works because each macro
    // defines its own static registration object.
    BENCHMARK(BM_EmitPerSubscriber);
    BENCHMARK(BM_DirectFunctionCall);
    RegisterRatio emitRatio{"EventsManager::Emit per subscriber vs direct std::function call",
                            "BM_EmitPerSubscriber", "BM_DirectFunctionCall"};
}
