#pragma once

#include <cstdint>
#include <string_view>

// The key the game finds a model by its name with: the CRC-32 (reflected
// polynomial 0xEDB88320) of the name with ASCII letters upper-cased, started
// at 0xFFFFFFFF and not inverted at the end. An empty name gives 0xFFFFFFFF.
std::uint32_t ModelKey(std::string_view name) noexcept;
