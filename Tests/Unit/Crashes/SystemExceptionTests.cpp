/*
 * Checks the format of SystemException's message and that Code returns the code it was built with.
 */
#include "Client/Private/Crashes/SystemException.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    struct MessageCase
    {
        std::uint32_t code;
        GameAddress address;
        const char* message;
    };

    TEST(SystemException, MessageNamesCodeAndAddress)
    {
        // The code is zero-padded to eight characters counting its "0x".
        const MessageCase cases[] = {
            {0xC0000005, 0x401000, "System exception 0xc0000005 at 0x401000"},
            {0xC0000094, 0, "System exception 0xc0000094 at 0x0"},
            {0x5, 0x7FFE0010, "System exception 0x000005 at 0x7ffe0010"},
        };
        // 0x5 becomes 0x000005, six digits plus the prefix making eight; 0xC0000005 already has
        // eight digits and is printed whole.
        for (const MessageCase& c : cases)
        {
            try
            {
                throw SystemException(c.code, c.address);
            }
            catch (const std::exception& e)
            {
                EXPECT_EQ(std::string(e.what()), c.message);
                // dynamic_cast to a reference throws std::bad_cast if the caught object is not a
                // SystemException, so this also checks the thrown type.
                EXPECT_EQ(dynamic_cast<const SystemException&>(e).Code(), c.code);
            }
        }
    }
}
