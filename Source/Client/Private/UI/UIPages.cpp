/*
 * Looks a page number up in a fixed table of names, giving an empty view for negatives and numbers
 * past the end.
 */
#include "Client/Private/UI/UIPages.h"

#include <array>

std::string_view PageName(std::int32_t page) noexcept
{
    static constexpr std::array<std::string_view, 6> kNames = {
        "interface", "login", "signup", "recovery", "ban", "serverInterface",
    };
    if (page < 0 || static_cast<std::size_t>(page) >= kNames.size())
    {
        return {};
    }
    return kNames[static_cast<std::size_t>(page)];
}
