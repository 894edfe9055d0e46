#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>

// The players SA:MP knows, as the page's player list takes them: an array of
// {"id", "name", "score", "color", "ping"}, the local player first, then every
// remote player by id. Colours are 0xRRGGBB; names are decoded from the ANSI
// code page SA:MP keeps them in. Nothing while SA:MP has no net game or no
// player pool.
std::optional<nlohmann::json> BuildPlayerList();
