#pragma once

#include "Support/SimRun.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// The main interface's browser, and the step that waits until its page has
// loaded (its "ui:ready"), after which the client's calls reach it.
inline constexpr const char* kMainPage = "UI/Main";
nlohmann::json WaitForMainPage();

// The calls the client made in the main page, as it wrote them
// (`API.setPlayerMoney(5)`): the `js` records of "UI/Main" without the
// page's SafeEval("...") around them.
std::vector<std::string> MainPageCalls(const SimRun& run);

// The text the engine is given for a call in a page: SafeEval("call") with
// quotes and backslashes escaped.
std::string InPage(const std::string& call);
