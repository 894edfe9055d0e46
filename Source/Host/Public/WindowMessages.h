#pragma once

#include <cstdint>

// Window message numbers and virtual keys with the values of the Windows
// headers, for code that must not include them.
namespace host::wm
{
    constexpr std::uint32_t kActivate = 0x0006;
    constexpr std::uint32_t kClose = 0x0010;
    constexpr std::uint32_t kKeyDown = 0x0100;
    constexpr std::uint32_t kKeyUp = 0x0101;
    constexpr std::uint32_t kChar = 0x0102;
    constexpr std::uint32_t kSysKeyDown = 0x0104;
    constexpr std::uint32_t kSysKeyUp = 0x0105;
}

namespace host::vk
{
    constexpr std::uint32_t kF4 = 0x73;
}
