#include "Client/Private/UI/Chat/KeyboardLayoutName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace
{
    TEST(KeyboardLayoutNameTest, NamesTheLanguageOfTheLowWord)
    {
        struct Case
        {
            std::uint32_t layout;
            std::string_view name;
        };
        const Case cases[] = {
            {1033, "EN"},
            {1106, "EN"},
            {2057, "EN"},
            {1049, "RU"},
            {1058, "UA"},
            // Handles carry the device in the high word.
            {0x04090409, "EN"},
            {0xF0A80419, "RU"},
            {0x04220422, "UA"},
            {0x08090000 | 2057, "EN"},
            {0x04190000, "??"},
            {0, "??"},
            {1031, "??"},
            {1034, "??"},
            {0xFFFFFFFF, "??"},
        };
        for (const Case& c : cases)
        {
            // The layout is printed in hex on failure so that its high and low words can be read
            // separately.
            EXPECT_EQ(KeyboardLayoutName(c.layout), c.name) << std::hex << c.layout;
        }
    }
}
