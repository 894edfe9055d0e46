#include "Shared/Public/ModelKey.h"

#include <gtest/gtest.h>

namespace
{
    TEST(ModelKey, IsTheUninvertedCrcOfTheUpperCasedName)
    {
        // zlib.crc32(name) ^ 0xFFFFFFFF, worked out apart from the code.
        EXPECT_EQ(ModelKey(""), 0xFFFFFFFFu);
        EXPECT_EQ(ModelKey("ABC"), 0x5C7CFCB7u);
        EXPECT_EQ(ModelKey("ROSE"), 0x535996BFu);
        EXPECT_EQ(ModelKey("rOsE"), ModelKey("ROSE"));
        EXPECT_NE(ModelKey("ROSE1"), ModelKey("ROSE"));
        // Only ASCII letters change case.
        EXPECT_NE(ModelKey("\xE9"), ModelKey("\xC9"));
    }
}
