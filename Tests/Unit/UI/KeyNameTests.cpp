/*
 * Checks KeyName, which gives a display name for a key code. Named codes map to their labels, and
 * a code with no name, including 0 and values past 255 such as 1000, comes back as its decimal
 * number.
 */
#include "Client/Private/UI/KeyName.h"

#include <gtest/gtest.h>

namespace
{
    TEST(KeyNameTest, NamedRunsAndUnnamedCodes)
    {
        struct Case
        {
            std::uint32_t code;
            const char* name;
        };
        // The runs 48 to 57, 65 to 90, 96 to 105 and 112 to 135 are checked at both ends, and 58,
        // 94 and 136 just outside them fall back to numbers, so an edge off by one shows up.
        const Case cases[] = {
            {1, "LMB"},         {5, "Mouse 4"},     {17, "Ctrl"},        {27, "Esc"},          {32, "Space"},
            {48, "0"},          {57, "9"},          {65, "A"},           {90, "Z"},            {96, "Numpad 0"},
            {105, "Numpad 9"},  {109, "Num -"},     {112, "F1"},         {135, "F24"},         {145, "Scrol Lock"},
            {162, "Left Ctrl"}, {179, "Play / Pause"}, {186, ";"},       {192, "`"},           {219, "["},
            {220, "'"},         {222, "'"},         {223, "!"},          {226, "> <"},         {254, "OemClr"},
            // Codes without a name give their number.
            {0, "0"},           {7, "7"},           {22, "22"},          {58, "58"},           {94, "94"},
            {136, "136"},       {224, "224"},       {252, "252"},        {255, "255"},         {1000, "1000"},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(KeyName(c.code), c.name) << c.code;
        }
    }
}
