/*
 * Constants only: Windows message numbers, virtual-key codes and mouse-message key-state bits,
 * each written out as a number so callers can compare message and key values without the Windows
 * headers.
 */
#pragma once

#include <cstdint>

// Window message numbers and virtual keys with the values of the Windows
// headers, for code that must not include them.
namespace host::wm
{
    constexpr std::uint32_t kActivate = 0x0006;
    constexpr std::uint32_t kSetFocus = 0x0007;
    constexpr std::uint32_t kKillFocus = 0x0008;
    constexpr std::uint32_t kClose = 0x0010;
    // Keyboard messages lie between 0x0100 and 0x0106; 0x0103 has no constant here.
    constexpr std::uint32_t kKeyDown = 0x0100;
    constexpr std::uint32_t kKeyUp = 0x0101;
    constexpr std::uint32_t kChar = 0x0102;
    constexpr std::uint32_t kSysKeyDown = 0x0104;
    constexpr std::uint32_t kSysKeyUp = 0x0105;
    constexpr std::uint32_t kSysChar = 0x0106;
    // The mouse messages from kMouseMove to kMouseHorizontalWheel are contiguous, 0x0200 to
    // 0x020E; kMouseLeave lies well outside that block.
    constexpr std::uint32_t kMouseMove = 0x0200;
    constexpr std::uint32_t kLeftButtonDown = 0x0201;
    constexpr std::uint32_t kLeftButtonUp = 0x0202;
    constexpr std::uint32_t kLeftButtonDouble = 0x0203;
    constexpr std::uint32_t kRightButtonDown = 0x0204;
    constexpr std::uint32_t kRightButtonUp = 0x0205;
    constexpr std::uint32_t kRightButtonDouble = 0x0206;
    constexpr std::uint32_t kMiddleButtonDown = 0x0207;
    constexpr std::uint32_t kMiddleButtonUp = 0x0208;
    constexpr std::uint32_t kMiddleButtonDouble = 0x0209;
    constexpr std::uint32_t kMouseWheel = 0x020A;
    constexpr std::uint32_t kExtraButtonDown = 0x020B;
    constexpr std::uint32_t kExtraButtonUp = 0x020C;
    constexpr std::uint32_t kExtraButtonDouble = 0x020D;
    constexpr std::uint32_t kMouseHorizontalWheel = 0x020E;
    constexpr std::uint32_t kMouseLeave = 0x02A3;
}

namespace host::vk
{
    // Virtual-key codes, as a key message's wParam carries them. The button codes here are not the
    // same values as the host::mk bits below: the middle button is 0x04 here and 0x0010 there.
    constexpr std::uint32_t kLeftButton = 0x01;
    constexpr std::uint32_t kRightButton = 0x02;
    constexpr std::uint32_t kMiddleButton = 0x04;
    constexpr std::uint32_t kShift = 0x10;
    constexpr std::uint32_t kControl = 0x11;
    constexpr std::uint32_t kMenu = 0x12; // Alt
    constexpr std::uint32_t kCapital = 0x14; // caps lock
    constexpr std::uint32_t kEscape = 0x1B;
    constexpr std::uint32_t kPageUp = 0x21;   // VK_PRIOR
    constexpr std::uint32_t kPageDown = 0x22; // VK_NEXT
    constexpr std::uint32_t kT = 0x54;
    constexpr std::uint32_t kF4 = 0x73;
    constexpr std::uint32_t kF6 = 0x75;
    constexpr std::uint32_t kNumLock = 0x90;
    // Side-specific shift codes, distinct from the generic kShift (0x10).
    constexpr std::uint32_t kLeftShift = 0xA0;
    constexpr std::uint32_t kRightShift = 0xA1;
}

// The MK_ flags of a mouse message's wParam: the buttons and modifier keys
// held when it was sent.
namespace host::mk
{
    // Bits, not an enumeration: several combine by OR, so a left-button message with shift held
    // carries 0x0001 | 0x0004 = 0x0005.
    constexpr std::uint32_t kLeftButton = 0x0001;
    constexpr std::uint32_t kRightButton = 0x0002;
    constexpr std::uint32_t kShift = 0x0004;
    constexpr std::uint32_t kControl = 0x0008;
    constexpr std::uint32_t kMiddleButton = 0x0010;
}
