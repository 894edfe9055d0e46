#pragma once

#include "Shared/Public/BridgeValue.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace host::sim
{
    // Writes what passes between the client and its browsers into the
    // trace: `js`, `page_event`, `input` and `context_menu` records. Started
    // once per run, before the client starts.
    void StartEngineTrace();

    // A page event's arguments as typed JSON: {"int": 1}, {"double": 1.5},
    // {"string": "t"}, {"bool": true}, {"list": [...]}, {"null": null}.
    nlohmann::json TypedArguments(const bridge::List& arguments);

    // How many events of that name the browser's page has sent so far.
    std::uint64_t PageEventsSeen(const std::string& browser, const std::string& event);

    // The engine ends with the process: its pages and uihost are gone before
    // the process is.
    void EndBrowserEngine();
}
