/*
 * Tests the voice server's text control channel in two ways: by calling AnswerControlLine directly
 * against a table of lines and expected answers, and by reaching a ControlChannel listener over
 * TCP with a LineClient. All table cases run in order against one server, so later cases depend on
 * earlier ones. The TCP tests cover three behaviours: line splitting on LF and on CR LF, issued
 * credentials letting a VoiceBot authenticate, and an overlong line closing only its own
 * connection while other clients are still served.
 */
#include "LineClient.h"
#include "RawPeer.h"

#include "Tools/VoiceServer/ControlChannel.h"
#include "Tools/VoiceServer/CredentialText.h"
#include "Tools/VoiceServer/VoiceBot.h"
#include "Tools/VoiceServer/VoiceServer.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace
{
    using namespace voice::reference;

    // "<id> <key> <token>" as credentials.
    Credentials FromAnswer(const std::string& answer)
    {
        // Stream extraction splits on whitespace, so an answer such as "3 <64 hex> <32 hex>" fills
        // id, key and token in that order. The id is read only to skip it.
        std::istringstream words(answer);
        std::string id;
        std::string key;
        std::string token;
        words >> id >> key >> token;
        // If parsing fails, the EXPECT records a failure and default credentials are returned, so
        // the caller keeps running.
        const std::optional<Credentials> credentials = ParseCredentialTexts(key, token);
        EXPECT_TRUE(credentials.has_value()) << answer;
        return credentials.value_or(Credentials{});
    }

    TEST(ControlChannel, AnswersEachCommandOrSaysWhatIsWrong)
    {
        VoiceServer server({});
        struct Case
        {
            std::string line;
            std::string answer; // a regular expression for the whole answer
        };
        // Cases share one server and run top to bottom. "session 7" opens a session and the first
        // "end 7" ends it, so the second "end 7" finds none. "session 999" is never ended and is
        // checked after the loop. A trailing word ("session 7 8") is refused the same way as a bad
        // number.
        const Case cases[] = {
            {"session 7", "7 [0-9a-f]{64} [0-9a-f]{32}"},
            {"  session   999 ", "999 [0-9a-f]{64} [0-9a-f]{32}"},
            {"session 0", "0 [0-9a-f]{64} [0-9a-f]{32}"},
            {"session", "error a player id is a number from 0 to 999"},
            {"session 1000", "error a player id is a number from 0 to 999"},
            {"session -1", "error a player id is a number from 0 to 999"},
            {"session 7x", "error a player id is a number from 0 to 999"},
            {"session 7 8", "error a player id is a number from 0 to 999"},
            {"end 7", "ended 7"},
            {"end 7", "error player 7 has no session"},
            {"end 1000", "error a player id is a number from 0 to 999"},
            {"stats", "received 0 opened 0 dropped 0 authenticated 0 refused 0 relayed 0"},
            {"stats now", "error unknown command; the commands are session <id>, end <id>, stats"},
            {"SESSION 7", "error unknown command; .*"},
            {"", "error unknown command; .*"},
        };
        for (const Case& c : cases)
        {
            // regex_match must match the whole answer, so any extra text, including a trailing
            // newline, fails the case.
            const std::string answer = AnswerControlLine(server, c.line);
            EXPECT_TRUE(std::regex_match(answer, std::regex(c.answer))) << "'" << c.line << "' -> '" << answer << "'";
        }
        // Of the sessions opened above, only 999 should still exist, and the ended 7 should not.
        EXPECT_TRUE(server.Session(999).has_value());
        EXPECT_FALSE(server.Session(7).has_value());
    }

    TEST(ControlChannel, HandsOutWorkingCredentialsOverTcp)
    {
        VoiceServer server({});
        // The handler captures server by reference, so server must outlive channel; declaring it
        // first ensures it is destroyed last. The listening port is read back with Port().
        ControlChannel channel(0, [&](std::string_view line) { return AnswerControlLine(server, line); });
        LineClient client(channel.Port());
        // Two requests in one write, one with a CR LF line end.
        client.Send("session 3\r\nsession 4\n");
        // Both answers come from a single Send, so the second line may already sit in the client's
        // buffer after the first ReadLine.
        const std::optional<std::string> first = client.ReadLine();
        const std::optional<std::string> second = client.ReadLine();
        ASSERT_TRUE(first && second);
        EXPECT_TRUE(std::regex_match(*first, std::regex("3 [0-9a-f]{64} [0-9a-f]{32}"))) << *first;
        EXPECT_TRUE(std::regex_match(*second, std::regex("4 [0-9a-f]{64} [0-9a-f]{32}"))) << *second;

        VoiceBot bot({.server = {0x7F000001, server.Port()}, .playerId = 3, .credentials = FromAnswer(*first)});
        EXPECT_EQ(bot.Authenticate(kPatience), std::uint8_t{0});
    }

    TEST(ControlChannel, EndsAConnectionWhoseLineIsTooLong)
    {
        VoiceServer server({});
        ControlChannel channel(0, [&](std::string_view line) { return AnswerControlLine(server, line); });
        struct Case
        {
            const char* name;
            std::string bytes;
        };
        // Both cases are one byte past kMaxControlLine. The first shows the limit is enforced
        // before any line end arrives.
        const Case cases[] = {
            {"without a line end", std::string(kMaxControlLine + 1, 'x')},
            {"with a line end", std::string(kMaxControlLine + 1, 'x') + "\n"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            LineClient client(channel.Port());
            client.Send(c.bytes);
            // The error line must come first, and then Closed must see the end of the stream.
            EXPECT_EQ(client.ReadLine(), "error line too long");
            EXPECT_TRUE(client.Closed());
        }
        // Others are still served.
        LineClient client(channel.Port());
        client.Send("stats\n");
        const std::optional<std::string> answer = client.ReadLine();
        ASSERT_TRUE(answer.has_value());
        // rfind with position 0 only matches at the start, so this is a prefix check.
        EXPECT_EQ(answer->rfind("received ", 0), 0u);
    }
}
