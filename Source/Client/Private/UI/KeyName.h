#pragma once

#include <cstdint>
#include <string>

// The text a key is shown by in the hotkeys panel and the voice chat's
// settings: "Ctrl", "F5", "Mouse 4", ... Codes without a name give their
// decimal number ("7").
std::string KeyName(std::uint32_t virtualKey);
