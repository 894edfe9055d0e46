/*
 * Builds the reflected CRC-32 table once at compile time, then folds each byte of the name into
 * the running key through it. The key starts at all ones and is returned without a final
 * inversion.
 */
#include "Shared/Public/ModelKey.h"

#include <array>

namespace
{
    constexpr std::array<std::uint32_t, 256> MakeCrcTable()
    {
        std::array<std::uint32_t, 256> table{};
        for (std::uint32_t i = 0; i < table.size(); ++i)
        {
            std::uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit)
            {
                value = (value & 1) != 0 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
            }
            table[i] = value;
        }
        return table;
    }

    constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();
}

std::uint32_t ModelKey(std::string_view name) noexcept
{
    std::uint32_t key = 0xFFFFFFFFu;
    for (const char c : name)
    {
        auto byte = static_cast<std::uint8_t>(c);
        // Only ASCII a to z are upper-cased. Bytes above 0x7F pass through unchanged, so a case
        // difference in them changes the key.
        if (byte >= 'a' && byte <= 'z')
        {
            byte = static_cast<std::uint8_t>(byte - 'a' + 'A');
        }
        key = (key >> 8) ^ kCrcTable[(byte ^ key) & 0xFF];
    }
    return key;
}
