/*
 * Checks the bridge argument notation: a JSON list where integers are bare 32-bit numbers, doubles
 * are wrapped as {"d": ...}, and NaN and infinities are written as strings inside that wrapper.
 * The tests parse one sample of every accepted form and round-trip an edge-case list through
 * WriteArguments and ParseArguments. They also check that each refused input names its reason in
 * the error text, that nesting stops at kMaxDepth, and that typed getters give empty defaults for
 * the wrong type or a missing index.
 */
#include "Shared/Public/BridgeValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
    using bridge::List;
    using bridge::Value;

    TEST(BridgeArguments, ReadTheBridgeNotation)
    {
        std::string error;
        // The input shows every accepted form: strings, bare integers, {"d":...} doubles,
        // booleans, nested lists and null.
        const std::optional<List> list =
            bridge::ParseArguments(R"(["x",1,{"d":1.5},-1,true,"t",[1,[2,"a"]],null,null,{"d":"NaN"},{"d":"-Infinity"}])",
                                   error);
        ASSERT_TRUE(list) << error;
        const List expected{Value::String("x"),
                            Value::Int(1),
                            Value::Double(1.5),
                            Value::Int(-1),
                            Value::Bool(true),
                            Value::String("t"),
                            Value::MakeList({Value::Int(1), Value::MakeList({Value::Int(2), Value::String("a")})}),
                            Value(),
                            Value()};
        // The last two elements, NaN and -Infinity, are checked apart because NaN never compares
        // equal to itself.
        ASSERT_EQ(list->size(), expected.size() + 2);
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ((*list)[i], expected[i]) << "element " << i;
        }
        EXPECT_TRUE(std::isnan((*list)[9].GetDouble()));
        EXPECT_EQ((*list)[10].GetDouble(), -std::numeric_limits<double>::infinity());
    }

    TEST(BridgeArguments, WritingAndReadingBackKeepsEveryValue)
    {
        // Edge values: the smallest 32-bit integer, a negative fraction, infinity, a string with
        // non-ASCII text, a quote, a backslash and a newline, an empty list, false and null; all
        // must come back equal.
        const List list{Value::Int(std::numeric_limits<std::int32_t>::min()), Value::Double(-0.25),
                        Value::Double(std::numeric_limits<double>::infinity()), Value::String("Привет \"\\\n"),
                        Value::MakeList({}), Value::Bool(false), Value()};
        std::string error;
        const std::optional<List> back = bridge::ParseArguments(bridge::WriteArguments(list), error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, list);
    }

    TEST(BridgeArguments, RefuseWhatIsNotTheNotation)
    {
        struct Case
        {
            std::string text;
            std::string error;
        };
        // 2147483648 is one past the largest 32-bit integer and -2147483649 one below the
        // smallest; a lone high surrogate escape is refused.
        const Case cases[] = {
            {"", "parse error"},
            {"{\"a\":1}", "the arguments are not a list"},
            {"[1.5]", "a double written without its marker"},
            {"[2147483648]", "an integer outside 32 bits"},
            {"[-2147483649]", "an integer outside 32 bits"},
            {R"([{"a":1}])", "an object that is not a double"},
            {R"([{"d":"x"}])", "a double that is not a number"},
            {R"(["\ud800"])", "surrogate"},
        };
        for (const Case& item : cases)
        {
            std::string error;
            EXPECT_FALSE(bridge::ParseArguments(item.text, error)) << item.text;
            // Only a fragment of the error must appear, so the rest of the wording can change
            // freely.
            EXPECT_NE(error.find(item.error), std::string::npos) << item.text << ": " << error;
        }
    }

    TEST(BridgeArguments, ListsNestUpToTheLimit)
    {
        // nested(3) gives "[[[]]]".
        const auto nested = [](std::size_t depth) {
            // `depth` levels counting the event's own list.
            return std::string(depth, '[') + std::string(depth, ']');
        };
        std::string error;
        // Exactly kMaxDepth levels parse and one more is refused.
        EXPECT_TRUE(bridge::ParseArguments(nested(bridge::kMaxDepth), error)) << error;
        EXPECT_FALSE(bridge::ParseArguments(nested(bridge::kMaxDepth + 1), error));
        // The text names 64, so this check holds only while kMaxDepth is 64.
        EXPECT_NE(error.find("deeper than 64"), std::string::npos) << error;
        // A hostile page's thousand levels are refused without building them.
        EXPECT_FALSE(bridge::ParseArguments(nested(100000), error));
        EXPECT_NE(error.find("deeper than 64"), std::string::npos) << error;
    }

    TEST(BridgeArguments, GettersAnswerOnlyForTheirType)
    {
        const List list{Value::Int(7), Value::String("s")};
        // StringAt gives "" for a non-string element and for an index past the end, such as 5 in a
        // two-element list; GetInt on a string gives 0, and GetList on an integer gives an empty
        // list.
        EXPECT_EQ(bridge::StringAt(list, 0), "");
        EXPECT_EQ(bridge::StringAt(list, 1), "s");
        EXPECT_EQ(bridge::StringAt(list, 5), "");
        EXPECT_EQ(list[1].GetInt(), 0);
        EXPECT_TRUE(list[0].GetList().empty());
    }
}
