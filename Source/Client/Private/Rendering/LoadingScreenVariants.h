#pragma once

#include <nlohmann/json.hpp>

#include <string>

// Picks the loading-screen picture of a month (0 = January) from the parsed
// loading_screens.json: the first variant, in name order, that has an asset
// and whose "months" hold the month (no "months": every month), else the
// fallback. Invalid variants are logged and skipped. Throws
// std::runtime_error when the root has no string "fallback_asset", and the
// JSON library's errors as they come.
std::string ChooseLoadingScreenAsset(const nlohmann::json& root, int month);
