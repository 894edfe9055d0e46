#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Undoes a command typed with the Russian (ЙЦУКЕН) keyboard layout active:
// ".ыуы 1" was meant as "/ses 1". Texts are Windows-1251 bytes, the ANSI code
// page the game runs with.
class ChatLayoutRepair
{
public:
    // Number of characters that have a partner on the US layout.
    static constexpr std::size_t kPairs = 70;

    // When `ansiText` has more than one byte, starts with "." and its second
    // byte has a partner, every byte up to the first space that has a partner
    // is replaced by it; the rest stays. Any other text is returned as it is.
    static std::string Repair(std::string_view ansiText);
};
