#include "Client/Private/UI/Chat/KeyboardLayoutName.h"

namespace
{
    // Language identifiers.
    constexpr std::uint32_t kEnglishUnitedStates = 1033;
    constexpr std::uint32_t kEnglishUnitedKingdom = 2057;
    constexpr std::uint32_t kRussian = 1049;
    constexpr std::uint32_t kUkrainian = 1058;
    // Welsh types Latin letters on the United Kingdom keys, so it shows as
    // English.
    constexpr std::uint32_t kWelsh = 1106;
}

std::string_view KeyboardLayoutName(std::uint32_t layout) noexcept
{
    switch (layout & 0xFFFFu)
    {
    case kEnglishUnitedStates:
    case kEnglishUnitedKingdom:
    case kWelsh:
        return "EN";
    case kRussian:
        return "RU";
    case kUkrainian:
        return "UA";
    default:
        return "??";
    }
}
