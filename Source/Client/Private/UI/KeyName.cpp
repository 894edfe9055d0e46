/*
 * Turns a virtual-key code into the name shown for it: the digit, letter, numpad and function-key
 * ranges are computed from their offsets, other codes are looked up in a fixed table, and a code
 * found nowhere comes back as its decimal digits. The ranges are tested before the table, and the
 * table holds no code inside them, so the order of the checks changes no result.
 */
#include "Client/Private/UI/KeyName.h"

#include <array>
#include <string_view>

namespace
{
    // One code and its fixed name; the names point into string literals, which lets the whole
    // table be constexpr.
    struct NamedKey
    {
        // Compared against the argument of KeyName.
        std::uint32_t code;
        // Copied into a std::string when returned.
        std::string_view name;
    };

    // Keys whose names are not a run of letters, digits or numbered keys.
    constexpr std::array kNamedKeys{
        NamedKey{1, "LMB"},
        NamedKey{2, "RMB"},
        NamedKey{3, "Break"},
        NamedKey{4, "MMB"},
        NamedKey{5, "Mouse 4"},
        NamedKey{6, "Mouse 5"},
        NamedKey{8, "Backspace"},
        NamedKey{9, "Tab"},
        NamedKey{12, "Clear"},
        NamedKey{13, "Enter"},
        NamedKey{16, "Shift"},
        NamedKey{17, "Ctrl"},
        NamedKey{18, "Alt"},
        NamedKey{19, "Pause"},
        NamedKey{20, "Caps Lock"},
        NamedKey{21, "Kana"},
        NamedKey{23, "Junja"},
        NamedKey{24, "Final"},
        NamedKey{25, "Kanji"},
        NamedKey{27, "Esc"},
        NamedKey{28, "Convert"},
        NamedKey{29, "Non Convert"},
        NamedKey{30, "Accept"},
        NamedKey{31, "Mode Change"},
        NamedKey{32, "Space"},
        NamedKey{33, "Page Up"},
        NamedKey{34, "Page Down"},
        NamedKey{35, "End"},
        NamedKey{36, "Home"},
        NamedKey{37, "Arrow Left"},
        NamedKey{38, "Arrow Up"},
        NamedKey{39, "Arrow Right"},
        NamedKey{40, "Arrow Down"},
        NamedKey{41, "Select"},
        NamedKey{42, "Print"},
        NamedKey{43, "Execute"},
        NamedKey{44, "Print Screen"},
        NamedKey{45, "Insert"},
        NamedKey{46, "Delete"},
        NamedKey{47, "Help"},
        NamedKey{91, "Left Win"},
        NamedKey{92, "Right Win"},
        NamedKey{93, "Context Menu"},
        NamedKey{95, "Sleep"},
        NamedKey{106, "Numpad *"},
        NamedKey{107, "Numpad +"},
        NamedKey{108, "Separator"},
        NamedKey{109, "Num -"},
        NamedKey{110, "Numpad ."},
        NamedKey{111, "Numpad /"},
        NamedKey{144, "Num Lock"},
        NamedKey{145, "Scrol Lock"},
        NamedKey{146, "Jisho"},
        NamedKey{147, "Mashu"},
        NamedKey{148, "Touroku"},
        NamedKey{149, "Loya"},
        NamedKey{150, "Roya"},
        NamedKey{160, "Left Shift"},
        NamedKey{161, "Right Shift"},
        NamedKey{162, "Left Ctrl"},
        NamedKey{163, "Right Ctrl"},
        NamedKey{164, "Left Alt"},
        NamedKey{165, "Right Alt"},
        NamedKey{166, "Browser Back"},
        NamedKey{167, "Browser Forward"},
        NamedKey{168, "Browser Refresh"},
        NamedKey{169, "Browser Stop"},
        NamedKey{170, "Browser Search"},
        NamedKey{171, "Browser Favorites"},
        NamedKey{172, "Browser Home"},
        NamedKey{173, "Volume Mute"},
        NamedKey{174, "Volume Down"},
        NamedKey{175, "Volume Up"},
        NamedKey{176, "Next Track"},
        NamedKey{177, "Previous Track"},
        NamedKey{178, "Stop"},
        NamedKey{179, "Play / Pause"},
        NamedKey{180, "Mail"},
        NamedKey{181, "Media"},
        NamedKey{182, "App1"},
        NamedKey{183, "App2"},
        NamedKey{186, ";"},
        NamedKey{187, "="},
        NamedKey{188, ","},
        NamedKey{189, "-"},
        NamedKey{190, "."},
        NamedKey{191, "/"},
        NamedKey{192, "`"},
        NamedKey{193, "Abnt C1"},
        NamedKey{194, "Abnt C2"},
        NamedKey{219, "["},
        NamedKey{220, "'"},
        NamedKey{221, "]"},
        NamedKey{222, "'"},
        NamedKey{223, "!"},
        NamedKey{225, "Ax"},
        NamedKey{226, "> <"},
        NamedKey{227, "IcoHlp"},
        NamedKey{229, "Process"},
        NamedKey{230, "IcoClr"},
        NamedKey{231, "Packet"},
        NamedKey{233, "Reset"},
        NamedKey{234, "Jump"},
        NamedKey{235, "OemPa1"},
        NamedKey{236, "OemPa2"},
        NamedKey{237, "OemPa3"},
        NamedKey{238, "WsCtrl"},
        NamedKey{239, "Cu Sel"},
        NamedKey{240, "Oem Attn"},
        NamedKey{241, "Finish"},
        NamedKey{242, "Copy"},
        NamedKey{243, "Auto"},
        NamedKey{244, "Enlw"},
        NamedKey{245, "Back Tab"},
        NamedKey{246, "Attn"},
        NamedKey{247, "Cr Sel"},
        NamedKey{248, "Ex Sel"},
        NamedKey{249, "Er Eof"},
        NamedKey{250, "Play"},
        NamedKey{251, "Zoom"},
        NamedKey{253, "Pa1"},
        NamedKey{254, "OemClr"},
    };

    // Codes 48 to 57 map by offset onto '0' to '9': 52 gives "4".
    constexpr std::uint32_t kDigit0 = 48;
    constexpr std::uint32_t kDigit9 = 57;
    // Codes 65 to 90 map onto 'A' to 'Z': 67 gives "C".
    constexpr std::uint32_t kLetterA = 65;
    constexpr std::uint32_t kLetterZ = 90;
    // Codes 96 to 105 give "Numpad " followed by the offset: 99 gives "Numpad 3".
    constexpr std::uint32_t kNumpad0 = 96;
    constexpr std::uint32_t kNumpad9 = 105;
    // Codes 112 to 135 are 24 keys numbered from 1: 123 gives 123 - 112 + 1 = 12, so "F12".
    constexpr std::uint32_t kF1 = 112;
    constexpr std::uint32_t kF24 = 135;
}

std::string KeyName(std::uint32_t virtualKey)
{
    if (virtualKey >= kDigit0 && virtualKey <= kDigit9)
    {
        // The offset is at most 9, so the character stays within '0' to '9'.
        return std::string(1, static_cast<char>('0' + (virtualKey - kDigit0)));
    }
    if (virtualKey >= kLetterA && virtualKey <= kLetterZ)
    {
        return std::string(1, static_cast<char>('A' + (virtualKey - kLetterA)));
    }
    if (virtualKey >= kNumpad0 && virtualKey <= kNumpad9)
    {
        // The offset runs from 0 to 9, so the name always ends in one digit.
        return "Numpad " + std::to_string(virtualKey - kNumpad0);
    }
    if (virtualKey >= kF1 && virtualKey <= kF24)
    {
        return "F" + std::to_string(virtualKey - kF1 + 1);
    }
    // A linear scan in table order; the first entry with the code wins, so 13 gives "Enter".
    for (const NamedKey& key : kNamedKeys)
    {
        if (key.code == virtualKey)
        {
            return std::string(key.name);
        }
    }
    // Codes in no range and not in the table, such as 7 or 300, come back as "7" and "300"; a
    // negative setting cast unsigned, such as -1, gives "4294967295".
    return std::to_string(virtualKey);
}
