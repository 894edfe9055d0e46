/*
 * Runs the built voice server program as a separate process and checks its command-line errors,
 * its help text, its bot failure paths and one end-to-end run. RunProgram runs a command to its
 * end with given standard input. ChildProcess keeps a server running while bots are run against
 * it, and a LineClient asks that server's control channel for credentials. Expected exit codes are
 * 2 for command-line errors, 1 for bot failures and 0 otherwise. Several checks require that
 * credential text never appears in error output or logs.
 */
#include "ChildProcess.h"
#include "LineClient.h"
#include "RawPeer.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>

namespace
{
    using namespace std::chrono_literals;

    // The path of the program under test, supplied as a compile-time definition.
    const std::string kProgram = VELMORA_VOICE_SERVER_BIN;

    // Prepends the program path to the given arguments.
    std::vector<std::string> Command(std::initializer_list<std::string> arguments)
    {
        std::vector<std::string> command = {kProgram};
        command.insert(command.end(), arguments);
        return command;
    }

    // A syntactically good credentials line no server issued.
    const std::string kUnknownCredentials = std::string(64, 'a') + " " + std::string(32, 'b') + "\n";

    TEST(VoiceServerProgram, RefusesBadCommandLinesWithAClearTextAndExitCode2)
    {
        struct Case
        {
            std::vector<std::string> arguments;
            std::string error;
        };
        const Case cases[] = {
            {{}, "a command is needed: serve or bot"},
            {{"frobnicate"}, "unknown command 'frobnicate'"},
            {{"serve", "--what"}, "unknown option '--what'"},
            {{"serve", "extra"}, "unexpected argument 'extra'"},
            {{"serve", "--loss"}, "--loss needs a value (RATE)"},
            {{"serve", "--loss", "2"}, "--loss must be a number from 0 to 1, not '2'"},
            {{"serve", "--loss", "0.1", "--loss", "0.2"}, "--loss is given twice"},
            {{"serve", "--reorder", "nan"}, "--reorder must be a number from 0 to 1, not 'nan'"},
            {{"serve", "--duplicate", "-0.5"}, "--duplicate must be a number from 0 to 1"},
            {{"serve", "--jitter", "10001"}, "--jitter must be a whole number from 0 to 10000, not '10001'"},
            {{"serve", "--jitter", "-1"}, "--jitter must be a whole number from 0 to 10000"},
            {{"serve", "--bind", "300.1.1.1"}, "--bind must be an IPv4 address such as 127.0.0.1, not '300.1.1.1'"},
            {{"serve", "--port", "65536"}, "--port must be a port from 0 to 65535, not '65536'"},
            {{"serve", "--seed", "x"}, "--seed must be a whole number"},
            {{"bot", "--player", "1", "--control", "5"}, "--server is required"},
            {{"bot", "--server", "127.0.0.1", "--player", "1", "--control", "5"}, "--server must be ADDRESS:PORT"},
            {{"bot", "--server", "127.0.0.1:0", "--player", "1", "--control", "5"}, "--server must be ADDRESS:PORT"},
            {{"bot", "--server", "127.0.0.1:9", "--control", "5"}, "--player is required"},
            {{"bot", "--server", "127.0.0.1:9", "--player", "1000", "--control", "5"},
             "--player must be a whole number from 0 to 999, not '1000'"},
            {{"bot", "--server", "127.0.0.1:9", "--player", "1"},
             "exactly one of --credentials and --control"},
            {{"bot", "--server", "127.0.0.1:9", "--player", "1", "--control", "5", "--credentials", "-"},
             "exactly one of --credentials and --control"},
            {{"bot", "--server", "127.0.0.1:9", "--player", "1", "--control", "5", "--tone", "440"},
             "--tone needs --duration"},
            {{"bot", "--server", "127.0.0.1:9", "--player", "1", "--control", "5", "--tone", "440", "--wav", "a.wav",
              "--duration", "5"},
             "--tone and --wav cannot be given together"},
            {{"bot", "--server", "127.0.0.1:9", "--player", "1", "--control", "5", "--tone", "30000", "--duration", "5"},
             "--tone must be a number from 1 to 23999, not '30000'"},
            {{"bot", "--server", "127.0.0.1:9", "--player", "1", "--control", "5", "--amplitude", "0.5"},
             "--amplitude goes with --tone"},
            {{"bot", "--server", "127.0.0.1:9", "--player", "1", "--control", "0"}, "--control must be a port from 1"},
        };
        for (const Case& c : cases)
        {
            // Built by hand because Command takes an initializer list, not a vector.
            std::vector<std::string> command = {kProgram};
            command.insert(command.end(), c.arguments.begin(), c.arguments.end());
            const ProgramResult result = RunProgram(command);
            std::string shown;
            // Joins the arguments with spaces so a failing case shows which command line it was.
            for (const std::string& argument : c.arguments)
            {
                shown += argument + " ";
            }
            SCOPED_TRACE(shown);
            EXPECT_EQ(result.exitCode, 2);
            EXPECT_NE(result.errors.find(c.error), std::string::npos) << result.errors;
            // Errors must go only to standard error, leaving standard output empty.
            EXPECT_TRUE(result.output.empty()) << result.output;
        }
    }

    TEST(VoiceServerProgram, HelpNamesEveryCommand)
    {
        const ProgramResult result = RunProgram(Command({"--help"}));
        EXPECT_EQ(result.exitCode, 0);
        // Each option and command name must appear somewhere in the help written to standard
        // output.
        for (const char* word : {"serve:", "bot:", "--loss", "--jitter", "--reorder", "--duplicate", "--dead",
                                 "--no-keepalive-answers", "--seed", "--control-port", "--credentials", "--wav"})
        {
            EXPECT_NE(result.output.find(word), std::string::npos) << word;
        }
    }

    TEST(VoiceServerProgram, BotFailuresExitWith1AndNeverQuoteTheCredentials)
    {
        // Holds the credential and WAV files this test creates.
        const TempDir dir;
        // A bot pointed at this peer gets no answer, so any case that reaches authentication times
        // out.
        RawPeer silent; // reads nothing and answers nothing
        const std::string server = "127.0.0.1:" + std::to_string(silent.Port());
        // Sixty-three 'c' plus one 'g' form a 64-character key with one non-hex character, so
        // parsing must refuse it; the "cccc" check below then shows the key was not echoed.
        const std::string secretish = std::string(63, 'c') + "g " + std::string(32, 'd') + "\n";
        {
            // The inner scope closes the stream, so the file is complete before a bot reads it. It
            // holds id 12, while each case runs as player 1.
            std::ofstream(dir.Path() / "other.txt") << "12 " + kUnknownCredentials;
        }
        struct Case
        {
            std::vector<std::string> arguments;
            std::string input;
            std::string error;
        };
        // Cases, in order: a missing file, a malformed key, empty input, another player's id, the
        // silent peer with a 300 ms timeout, and a WAV path that does not exist.
        const Case cases[] = {
            {{"--credentials", (dir.Path() / "missing.txt").string()}, "", "cannot open the credentials file"},
            {{"--credentials", "-"}, secretish, "the credentials must be a key of 64 and a token of 32 hexadecimal"},
            {{"--credentials", "-"}, "", "the credentials must be"},
            {{"--credentials", (dir.Path() / "other.txt").string()}, "", "the credentials are for another player id"},
            {{"--credentials", "-", "--timeout", "300"}, kUnknownCredentials,
             "did not answer the authentication within 300 ms"},
            {{"--credentials", "-", "--wav", (dir.Path() / "none.wav").string()}, kUnknownCredentials,
             "cannot read '" + (dir.Path() / "none.wav").string() + "' as a WAV file"},
        };
        for (const Case& c : cases)
        {
            // Every case runs as player 1 against the silent peer; each case's own arguments are
            // appended after the common ones.
            std::vector<std::string> command = Command({"bot", "--server", server, "--player", "1"});
            command.insert(command.end(), c.arguments.begin(), c.arguments.end());
            const ProgramResult result = RunProgram(command, c.input);
            SCOPED_TRACE(c.error);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_NE(result.errors.find(c.error), std::string::npos) << result.errors;
            // "cccc" would come from secretish's key and "aaaa" from kUnknownCredentials' key.
            EXPECT_EQ(result.errors.find("cccc"), std::string::npos);
            EXPECT_EQ(result.errors.find("aaaa"), std::string::npos);
        }
    }

    TEST(VoiceServerProgram, ServesBotsThatTakeCredentialsFromTheControlChannelOrTheirInput)
    {
        // The regexes below require the first two lines of its output to be the voice endpoint and
        // then the control endpoint.
        ChildProcess serve(Command({"serve", "--verbose", "--seed", "3"}));
        const std::optional<std::string> voiceLine = serve.ReadLine(kPatience);
        const std::optional<std::string> controlLine = serve.ReadLine(kPatience);
        ASSERT_TRUE(voiceLine && controlLine);
        std::smatch voiceMatch;
        std::smatch controlMatch;
        // The voice capture keeps address and port for --server, and the control capture keeps
        // only the port.
        ASSERT_TRUE(std::regex_match(*voiceLine, voiceMatch, std::regex("voice (127\\.0\\.0\\.1:[0-9]+)")));
        ASSERT_TRUE(std::regex_match(*controlLine, controlMatch, std::regex("control 127\\.0\\.0\\.1:([0-9]+)")));
        const std::string server = voiceMatch[1];
        const std::string control = controlMatch[1];

        // A 100 ms tone at one frame per 20 ms gives the expected five frames.
        const ProgramResult fromControl = RunProgram(Command(
            {"bot", "--server", server, "--player", "4", "--control", control, "--tone", "440", "--duration", "100"}));
        EXPECT_EQ(fromControl.exitCode, 0) << fromControl.errors;
        EXPECT_NE(fromControl.output.find("authenticated as player 4"), std::string::npos) << fromControl.output;
        EXPECT_NE(fromControl.output.find("spoke 5 frames"), std::string::npos) << fromControl.output;

        // The captured digits become the port to connect to.
        LineClient client(static_cast<std::uint16_t>(std::stoi(control)));
        client.Send("session 6\n");
        const std::optional<std::string> credentials = client.ReadLine();
        ASSERT_TRUE(credentials.has_value());
        // The control answer has the form "6 <key> <token>". ReadLine stripped its line end, so
        // "\n" is added back before it is fed on standard input.
        const ProgramResult fromInput =
            RunProgram(Command({"bot", "--server", server, "--player", "6", "--credentials", "-"}), *credentials + "\n");
        EXPECT_EQ(fromInput.exitCode, 0) << fromInput.errors;
        EXPECT_NE(fromInput.output.find("authenticated as player 6"), std::string::npos) << fromInput.output;

        // SIGTERM must make the server stop, print its final statistics and exit with 0.
        serve.Signal(SIGTERM);
        EXPECT_EQ(serve.Wait(kPatience), 0);
        const std::string log = serve.RestOfOutput();
        EXPECT_NE(log.find("player 4: authenticated from 127.0.0.1:"), std::string::npos) << log;
        EXPECT_NE(log.find("player 6: authenticated from 127.0.0.1:"), std::string::npos) << log;
        EXPECT_NE(log.find("stopped: received "), std::string::npos) << log;
        // The credentials went out on the control channel only.
        const std::string key = credentials->substr(2, 64);
        EXPECT_EQ(log.find(key), std::string::npos);
        // The bot that read the credentials must not print the key either.
        EXPECT_EQ(fromInput.output.find(key), std::string::npos);
    }
}
