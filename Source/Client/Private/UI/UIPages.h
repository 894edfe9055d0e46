#pragma once

#include <cstdint>
#include <string_view>

// The pages of the main web interface by number, as the page names them.
enum class UIPage : std::int32_t
{
    Interface = 0,
    Login = 1,
    Signup = 2,
    Recovery = 3,
    Ban = 4,
    ServerInterface = 5,
};

// The page's own name of a page number: "interface", "login", "signup",
// "recovery", "ban", "serverInterface"; empty for any other number.
std::string_view PageName(std::int32_t page) noexcept;
