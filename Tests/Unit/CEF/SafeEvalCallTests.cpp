#include "Client/Private/CEF/SafeEvalCall.h"

#include <gtest/gtest.h>

namespace
{
    TEST(SafeEvalCall, QuotesTheCodeAsAScriptReadsIt)
    {
        struct Case
        {
            std::string code;
            std::string call;
        };
        const Case cases[] = {
            {"API.x()", R"x(SafeEval("API.x()"))x"},
            {"a\"b\\c", R"x(SafeEval("a\"b\\c"))x"},
            {"1\n2\r3\t4", R"x(SafeEval("1\n2\r3\t4"))x"},
            {"Привет, мир", "SafeEval(\"Привет, мир\")"},
            {std::string("\x01\x7f", 2), R"x(SafeEval("\x01\x7f"))x"},
            // Not UTF-8: each byte on its own.
            {"\xff", R"x(SafeEval("\xff"))x"},
            // A code point above 0xFFFF that is not printable (plane 15,
            // private use) in the form a script understands.
            {"\xf3\xb0\x80\x80", R"x(SafeEval("\u{000f0000}"))x"},
            // A backslash followed by U in the code is no escape of ours.
            {"\\U0001", R"x(SafeEval("\\U0001"))x"},
        };
        for (const Case& item : cases)
        {
            EXPECT_EQ(SafeEvalCall(item.code), item.call) << item.code;
        }
    }
}
