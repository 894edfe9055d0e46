/*
 * Installs an engine observer that turns script runs, page events, input and context-menu notices
 * into trace records. It also counts handled page events per browser and event name so that
 * PageEventsSeen can answer waits. Page-event arguments become typed JSON through TypedArguments,
 * which Typed calls again for nested lists. The counts live in one function-local static, guarded
 * by its mutex and shared by the observer's callback and PageEventsSeen.
 */
#include "Host/Sim/Browser/EngineTrace.h"

#include "Host/DevTools/DevToolsEngine.h"
#include "Host/DevTools/EngineObserver.h"
#include "Host/Sim/Scenario/Trace.h"

#include <cmath>
#include <map>
#include <mutex>

namespace
{
    nlohmann::json Typed(const bridge::Value& value)
    {
        switch (value.GetType())
        {
        case bridge::Type::Null:
            return {{"null", nullptr}};
        case bridge::Type::Bool:
            return {{"bool", value.GetBool()}};
        case bridge::Type::Int:
            return {{"int", value.GetInt()}};
        case bridge::Type::Double: {
            const double number = value.GetDouble();
            if (std::isfinite(number))
            {
                return {{"double", number}};
            }
            // JSON has no NaN or infinities, so non-finite doubles are written as strings: 1.0/0.0
            // gives {"double": "Infinity"}.
            return {{"double", std::isnan(number) ? "NaN" : number > 0 ? "Infinity" : "-Infinity"}};
        }
        case bridge::Type::String:
            return {{"string", value.GetString()}};
        case bridge::Type::List:
            return {{"list", host::sim::TypedArguments(value.GetList())}};
        }
        // Reached only for a type value outside the cases above, which is traced as null.
        return {{"null", nullptr}};
    }

    struct EventCounts
    {
        std::mutex mutex;
        std::map<std::pair<std::string, std::string>, std::uint64_t> counts;
    };

    // The counts are built on first use, so the observer and PageEventsSeen share one map without
    // depending on static initialisation order.
    EventCounts& Counts()
    {
        static EventCounts counts;
        return counts;
    }

    class TraceObserver final : public host::devtools::EngineObserver
    {
    public:
        void OnScript(std::string_view browser, std::string_view code) override
        {
            host::sim::trace::Record({{"type", "js"}, {"browser", browser}, {"code", code}});
        }
        void OnPageEvent(std::string_view browser, const bridge::List& arguments) override
        {
            host::sim::trace::Record(
                {{"type", "page_event"}, {"browser", browser}, {"args", host::sim::TypedArguments(arguments)}});
        }
        // An event counts as seen once the client has handled it, so that a
        // step after a wait for it finds its effects.
        void OnPageEventHandled(std::string_view browser, const bridge::List& arguments) override
        {
            EventCounts& counts = Counts();
            std::lock_guard lock(counts.mutex);
            // The key is the browser and the event's first argument as bridge::StringAt reads it.
            // A name that was never handled has no entry, which PageEventsSeen reports as 0.
            ++counts.counts[{std::string(browser), bridge::StringAt(arguments, 0)}];
        }
        void OnInput(std::string_view browser, const nlohmann::json& params) override
        {
            host::sim::trace::Record({{"type", "input"}, {"browser", browser}, {"event", params}});
        }
        void OnContextMenu(std::string_view browser, std::size_t items) override
        {
            host::sim::trace::Record({{"type", "context_menu"}, {"browser", browser}, {"items", items}});
        }
    };
}

nlohmann::json host::sim::TypedArguments(const bridge::List& arguments)
{
    nlohmann::json list = nlohmann::json::array();
    for (const bridge::Value& value : arguments)
    {
        list.push_back(Typed(value));
    }
    return list;
}

std::uint64_t host::sim::PageEventsSeen(const std::string& browser, const std::string& event)
{
    EventCounts& counts = Counts();
    std::lock_guard lock(counts.mutex);
    const auto found = counts.counts.find({browser, event});
    return found != counts.counts.end() ? found->second : 0;
}

void host::sim::StartEngineTrace()
{
    // The observer is static so that it outlives every engine callback; calling this again
    // installs the same object.
    static TraceObserver observer;
    devtools::SetEngineObserver(&observer);
}

void host::sim::EndBrowserEngine()
{
    // The observer stays installed while the engine shuts down and is cleared only afterwards.
    devtools::TheEngine().Shutdown();
    devtools::SetEngineObserver(nullptr);
}
