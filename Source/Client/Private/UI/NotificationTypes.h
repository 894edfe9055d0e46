#pragma once

#include <cstdint>
#include <string_view>

// The kind of a notification as the page names it: 0 "success", 1 "error",
// any other value "info".
std::string_view NotificationTypeName(std::int32_t type) noexcept;
