/*
 * Keeps the one observer in an atomic pointer and forwards each notification to it. Each Notify
 * function loads the pointer once and calls what it got, so a call racing a swap goes wholly to
 * one observer. With no observer set, the notification is dropped.
 */
#include "Host/DevTools/EngineObserver.h"

#include <atomic>

namespace
{
    // Null means no observer; atomic because notifications and SetEngineObserver may run on
    // different threads.
    std::atomic<host::devtools::EngineObserver*> observer{nullptr};
}

void host::devtools::SetEngineObserver(EngineObserver* newObserver)
{
    observer.store(newObserver);
}

void host::devtools::NotifyScript(std::string_view browser, std::string_view code)
{
    if (EngineObserver* current = observer.load())
    {
        current->OnScript(browser, code);
    }
}

void host::devtools::NotifyPageEvent(std::string_view browser, const bridge::List& arguments)
{
    if (EngineObserver* current = observer.load())
    {
        current->OnPageEvent(browser, arguments);
    }
}

void host::devtools::NotifyPageEventHandled(std::string_view browser, const bridge::List& arguments)
{
    if (EngineObserver* current = observer.load())
    {
        current->OnPageEventHandled(browser, arguments);
    }
}

void host::devtools::NotifyInput(std::string_view browser, const nlohmann::json& params)
{
    if (EngineObserver* current = observer.load())
    {
        current->OnInput(browser, params);
    }
}

void host::devtools::NotifyContextMenu(std::string_view browser, std::size_t items)
{
    if (EngineObserver* current = observer.load())
    {
        current->OnContextMenu(browser, items);
    }
}
