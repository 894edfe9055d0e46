#pragma once

#include <cstdint>
#include <string_view>

// The short name the chat input shows for a keyboard layout handle: its low
// word is the language identifier. "EN", "RU", "UA", or "??" for the rest.
std::string_view KeyboardLayoutName(std::uint32_t layout) noexcept;
