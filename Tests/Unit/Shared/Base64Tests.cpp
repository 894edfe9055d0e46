/*
 * Tests base64::Encode and Decode with known pairs, a round trip of every byte value, and Decode's
 * refusal of text that is not strictly base64.
 */
#include "Shared/Public/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    std::vector<std::uint8_t> Bytes(std::string_view text)
    {
        return {text.begin(), text.end()};
    }

    TEST(Base64, TheStandardVectorsBothWays)
    {
        // Each pair is checked both ways. Every 3 bytes become 4 characters, and a leftover 1 or 2
        // bytes gets padding of "==" or "=".
        const std::pair<const char*, const char*> cases[] = {
            {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
            {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        };
        for (const auto& [plain, encoded] : cases)
        {
            SCOPED_TRACE(plain);
            EXPECT_EQ(base64::Encode(Bytes(plain)), encoded);
            EXPECT_EQ(base64::Decode(encoded), Bytes(plain));
        }
    }

    TEST(Base64, EveryByteValueComesBack)
    {
        std::vector<std::uint8_t> all(256);
        for (std::size_t i = 0; i < all.size(); ++i)
        {
            // Descending values, so each of the 256 byte values appears once.
            all[i] = static_cast<std::uint8_t>(255 - i);
        }
        const std::string text = base64::Encode(all);
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(base64::Decode(text), all);
    }

    TEST(Base64, TextThatIsNotStrictlyBase64GivesNothing)
    {
        // Refused: missing or short padding, a newline or space, a character outside the alphabet,
        // leftover bits that are not zero ("Zh==", "Zm9="), padding alone, and anything after or
        // inside the padding.
        for (const char* text : {"Zg", "Zg=", "Zm9v\n", "Zm 9", "Zm9-", "Zh==", "Zm9=", "====", "A===", "Zg==Zg==",
                                 "Zm=v"})
        {
            SCOPED_TRACE(text);
            EXPECT_FALSE(base64::Decode(text).has_value());
        }
    }
}
