/*
 * Converts between UTF-16 and UTF-8 by hand, one code point at a time. ToUtf8 joins surrogate
 * pairs and encodes each code point through AppendUtf8, and ToUtf16 decodes lead bytes and splits
 * code points above U+FFFF into pairs.
 */
#include "Host/Sim/World/WideText.h"

namespace host::sim
{
    namespace
    {
        void AppendUtf8(std::string& out, char32_t c)
        {
            // The byte count follows the range, from 1 to 4: U+00E9 is below 0x800, so it becomes
            // 0xC3 0xA9.
            if (c < 0x80)
            {
                out += static_cast<char>(c);
            }
            else if (c < 0x800)
            {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
            else if (c < 0x10000)
            {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
            else
            {
                out += static_cast<char>(0xF0 | (c >> 18));
                out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    }

    std::string ToUtf8(std::u16string_view text)
    {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            char32_t c = text[i];
            // A high surrogate counts only with a low one right after it: D83D DE00 gives 0x10000
            // + (0x3D << 10) + 0x200 = U+1F600, and i steps past both.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            }
            else if (c >= 0xD800 && c <= 0xDFFF)
            {
                // A lone high or low surrogate becomes U+FFFD, three bytes in UTF-8.
                c = 0xFFFD;
            }
            AppendUtf8(out, c);
        }
        return out;
    }

    std::u16string ToUtf16(std::string_view text)
    {
        std::u16string out;
        for (std::size_t i = 0; i < text.size();)
        {
            const auto byte = static_cast<unsigned char>(text[i]);
            // c starts as U+FFFD over one byte, which is what a stray continuation byte or a lead
            // byte of 0xF8 or above produces.
            char32_t c = 0xFFFD;
            std::size_t length = 1;
            if (byte < 0x80)
            {
                c = byte;
            }
            else if ((byte & 0xE0) == 0xC0)
            {
                length = 2;
            }
            else if ((byte & 0xF0) == 0xE0)
            {
                length = 3;
            }
            else if ((byte & 0xF8) == 0xF0)
            {
                length = 4;
            }
            if (length > 1)
            {
                // A sequence cut short by the end of the text gives U+FFFD and advances by one
                // byte.
                if (i + length > text.size())
                {
                    length = 1;
                }
                else
                {
                    // The mask keeps the lead byte's payload bits, for length 3 0xFF >> 4 = 0x0F;
                    // only the low six bits of each following byte are used, whatever its top
                    // bits.
                    c = byte & (0xFF >> (length + 1));
                    for (std::size_t k = 1; k < length; ++k)
                    {
                        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
                    }
                }
            }
            // Above U+FFFF a pair is written: U+1F600 minus 0x10000 is 0xF600, which gives 0xD83D
            // and 0xDE00.
            if (c >= 0x10000)
            {
                c -= 0x10000;
                out += static_cast<char16_t>(0xD800 + (c >> 10));
                out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
            }
            else
            {
                out += static_cast<char16_t>(c);
            }
            i += length;
        }
        return out;
    }
}
