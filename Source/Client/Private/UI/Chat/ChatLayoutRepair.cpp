#include "Client/Private/UI/Chat/ChatLayoutRepair.h"

#include <array>
#include <cstdint>

namespace
{
    struct Pair
    {
        std::uint8_t from;
        char to;
    };

    // Windows-1251 byte -> the US-layout character on the same key.
    constexpr std::array<Pair, ChatLayoutRepair::kPairs> kPairTable = {{
        // й ц у к е н г ш щ з х ъ
        {0xE9, 'q'}, {0xF6, 'w'}, {0xF3, 'e'}, {0xEA, 'r'}, {0xE5, 't'}, {0xED, 'y'},
        {0xE3, 'u'}, {0xF8, 'i'}, {0xF9, 'o'}, {0xE7, 'p'}, {0xF5, '['}, {0xFA, ']'},
        // ф ы в а п р о л д ж э
        {0xF4, 'a'}, {0xFB, 's'}, {0xE2, 'd'}, {0xE0, 'f'}, {0xEF, 'g'}, {0xF0, 'h'},
        {0xEE, 'j'}, {0xEB, 'k'}, {0xE4, 'l'}, {0xE6, ';'}, {0xFD, '\''},
        // я ч с м и т ь б ю
        {0xFF, 'z'}, {0xF7, 'x'}, {0xF1, 'c'}, {0xEC, 'v'}, {0xE8, 'b'}, {0xF2, 'n'},
        {0xFC, 'm'}, {0xE1, ','}, {0xFE, '.'},
        // Й Ц У К Е Н Г Ш Щ З Х Ъ
        {0xC9, 'Q'}, {0xD6, 'W'}, {0xD3, 'E'}, {0xCA, 'R'}, {0xC5, 'T'}, {0xCD, 'Y'},
        {0xC3, 'U'}, {0xD8, 'I'}, {0xD9, 'O'}, {0xC7, 'P'}, {0xD5, '{'}, {0xDA, '}'},
        // Ф Ы В А П Р О Л Д Ж Э
        {0xD4, 'A'}, {0xDB, 'S'}, {0xC2, 'D'}, {0xC0, 'F'}, {0xCF, 'G'}, {0xD0, 'H'},
        {0xCE, 'J'}, {0xCB, 'K'}, {0xC4, 'L'}, {0xC6, ':'}, {0xDD, '"'},
        // Я Ч С М И Т Ь Б Ю
        {0xDF, 'Z'}, {0xD7, 'X'}, {0xD1, 'C'}, {0xCC, 'V'}, {0xC8, 'B'}, {0xD2, 'N'},
        {0xDC, 'M'}, {0xC1, '<'}, {0xDE, '>'},
        // . , on the Russian layout sit on the US / and ?; Ukrainian Є є І і
        {'.', '/'}, {',', '?'}, {0xAA, '"'}, {0xBA, '\''}, {0xB3, 's'}, {0xB2, 'S'},
    }};

    // Partner of every byte value, 0 for none.
    constexpr std::array<char, 256> kPartner = [] {
        std::array<char, 256> partner{};
        for (const Pair& pair : kPairTable)
        {
            partner[pair.from] = pair.to;
        }
        return partner;
    }();

    char PartnerOf(char byte) noexcept
    {
        return kPartner[static_cast<std::uint8_t>(byte)];
    }
}

std::string ChatLayoutRepair::Repair(std::string_view ansiText)
{
    std::string text(ansiText);
    if (text.size() < 2 || text[0] != '.' || PartnerOf(text[1]) == 0)
    {
        return text;
    }
    for (char& byte : text)
    {
        if (byte == ' ')
        {
            break;
        }
        if (const char partner = PartnerOf(byte); partner != 0)
        {
            byte = partner;
        }
    }
    return text;
}
