#pragma once

#include "Shared/Public/BridgeValue.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace host::devtools
{
    // Watches what passes between the client and its browsers, for the
    // simulated process's trace. Browsers are named by their window name.
    // Calls come from any thread.
    class EngineObserver
    {
    public:
        virtual ~EngineObserver() = default;
        // Script the client runs in a page.
        virtual void OnScript(std::string_view browser, std::string_view code) = 0;
        // The arguments of a `cef.emit` call of a page.
        virtual void OnPageEvent(std::string_view browser, const bridge::List& arguments) = 0;
        // The client's handling of that call has returned.
        virtual void OnPageEventHandled(std::string_view browser, const bridge::List& arguments) = 0;
        // An input event sent to a page, as the engine's command parameters.
        virtual void OnInput(std::string_view browser, const nlohmann::json& params) = 0;
        // A context menu that would open with `items` items.
        virtual void OnContextMenu(std::string_view browser, std::size_t items) = 0;
    };

    // The one observer; null for none.
    void SetEngineObserver(EngineObserver* observer);

    // The simulated process's hands on the pages, by window name: false when
    // there is no such browser (yet).
    // Runs `code` in the page as the page's own script.
    bool EvaluateInPage(std::string_view browser, const std::string& code);
    // How many paints of the browser the client has taken (its OnPaint
    // returned).
    std::uint64_t PaintsTaken(std::string_view browser);
}

namespace host::devtools
{
    // Tell the observer, if there is one.
    void NotifyScript(std::string_view browser, std::string_view code);
    void NotifyPageEvent(std::string_view browser, const bridge::List& arguments);
    void NotifyPageEventHandled(std::string_view browser, const bridge::List& arguments);
    void NotifyInput(std::string_view browser, const nlohmann::json& params);
    void NotifyContextMenu(std::string_view browser, std::size_t items);
}
