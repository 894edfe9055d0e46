/*
 * Maps a notification's numeric kind to the page's name, defaulting to info.
 */
#include "Client/Private/UI/NotificationTypes.h"

std::string_view NotificationTypeName(std::int32_t type) noexcept
{
    switch (type)
    {
    case 0:
        return "success";
    case 1:
        return "error";
    default:
        return "info";
    }
}
