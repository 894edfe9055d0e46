/*
 * Tests the ChatCommands singleton. It covers registering, unregistering and running named
 * commands, and OfferTypedText, which takes a line starting with '/', finds the command named up
 * to the first space, and hands the command the rest of the line. SetUp starts the singleton.
 * TearDown unregisters every name the tests use and then terminates it, so no handler capturing a
 * test's locals outlives that test.
 */
#include "Client/Private/ChatCommands.h"

#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
    class ChatCommandsTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            Singleton<ChatCommands>::Initialize();
        }
        void TearDown() override
        {
            // Unregistering a name that was never registered does nothing, so the list can cover
            // every test's names.
            for (const char* name : {"q", "Q", "say", "x"})
            {
                Singleton<ChatCommands>::Get().Unregister(name);
            }
            Singleton<ChatCommands>::Terminate();
        }
        ChatCommands& Commands()
        {
            return Singleton<ChatCommands>::Get();
        }
    };

    TEST_F(ChatCommandsTest, FirstRegistrationWinsAndNamesAreExact)
    {
        std::vector<std::string> calls;
        Commands().Register("say", [&](const String&) { calls.push_back("first"); });
        // The second handler is ignored while "say" is registered.
        Commands().Register("say", [&](const String&) { calls.push_back("second"); });
        EXPECT_TRUE(Commands().Execute("say", ""));
        // Names match case-sensitively and in full; neither "Say" nor the prefix "sa" runs "say".
        EXPECT_FALSE(Commands().Execute("Say", ""));
        EXPECT_FALSE(Commands().Execute("sa", ""));
        EXPECT_EQ(calls, std::vector<std::string>{"first"});

        Commands().Unregister("say");
        Commands().Unregister("never registered");
        EXPECT_FALSE(Commands().Execute("say", ""));
    }

    TEST_F(ChatCommandsTest, TypedTextSplitsAtTheFirstSpaceAndDecodesAnsi)
    {
        std::vector<std::string> arguments;
        Commands().Register("x", [&](const String& text) { arguments.push_back(text.ToString(Encoding::Utf8)); });
        struct Case
        {
            std::string typed;
            bool consumed;
        };
        // "/x" with no space gives an empty argument, and only the first space is dropped from "/x
        // two  spaces". The high bytes are decoded as the process's ANSI code page, giving
        // "Привет". An embedded NUL ends the text at "cut". A name that does not match exactly, a
        // bare "/" or an empty line is not consumed.
        const Case cases[] = {
            {"/x", true},
            {"/x  two  spaces", true},
            {"/x \xCF\xF0\xE8\xE2\xE5\xF2", true},
            {std::string("/x cut\0here", 11), true},
            {"x not a command", false},
            {"/xy", false},
            {"/", false},
            {"", false},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Commands().OfferTypedText(c.typed), c.consumed) << c.typed;
        }
        EXPECT_EQ(arguments, (std::vector<std::string>{"", " two  spaces", "Привет", "cut"}));
    }

    TEST_F(ChatCommandsTest, ACommandThatThrowsIsLoggedAndTheTextIsStillConsumed)
    {
        const LogCapture log;
        // A throwing handler still consumes the text; a single error line is logged with the
        // command's name and the exception's message.
        Commands().Register("x", [](const String&) { throw std::invalid_argument("invalid stoul argument"); });
        EXPECT_TRUE(Commands().OfferTypedText("/x abc"));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
        EXPECT_EQ(log.Lines()[0].message, R"(Chat command "x" failed: invalid stoul argument)");
    }
}
