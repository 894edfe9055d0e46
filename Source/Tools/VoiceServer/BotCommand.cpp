/*
 * Implements the bot command. It checks the options and gets session credentials from a file,
 * standard input or the server's loopback control channel. It then takes a VoiceBot through
 * authentication, optional speaking and listening, and prints how many frames it sent and how many
 * it heard from each player. Every option check and the WAV load come before any socket is opened.
 * Bad command lines throw UsageError, other problems throw runtime_error, and no message quotes a
 * credential text.
 */
#include "Tools/VoiceServer/CommandLine.h"
#include "Tools/VoiceServer/Commands.h"
#include "Tools/VoiceServer/CredentialText.h"
#include "Tools/VoiceServer/EndpointText.h"
#include "Tools/VoiceServer/VoiceBot.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace voice::reference
{
    namespace
    {
        // Each row gives an option's name, the placeholder for its value and its help line;
        // Arguments rejects any option not listed here, and BotHelp prints the same table.
        constexpr OptionRow kBotOptions[] = {
            {"server", "ADDRESS:PORT", "the voice server's endpoint (required)"},
            {"player", "ID", "the player id to speak as, 0 to 999 (required)"},
            {"credentials", "FILE", "read \"KEY TOKEN\" (or the control channel's \"ID KEY TOKEN\") from FILE; - is standard input"},
            {"control", "PORT", "instead, ask the server's control channel on 127.0.0.1:PORT for a new session"},
            {"tone", "HZ", "speak a sine tone of this frequency"},
            {"amplitude", "SHARE", "the tone's amplitude, a share of full scale (default 0.5)"},
            {"wav", "FILE", "speak a WAV file (any channel count and rate; turned into mono 48 kHz)"},
            {"duration", "MS", "how long to speak (required with --tone; default: the WAV file's length)"},
            {"listen", "MS", "stay that long after speaking, keeping the session alive (default 0)"},
            {"timeout", "MS", "how long to wait for the authentication answer (default 5000)"},
        };
        // Caps a credential line: a longer file line is refused, and the control-channel reader
        // stops collecting just past it.
        constexpr std::size_t kMaxCredentialLine = 512;

        // "KEY TOKEN" or "ID KEY TOKEN". The texts are secrets: no error
        // quotes them.
        Credentials CredentialsFromLine(const std::string& line, std::uint16_t playerId)
        {
            // Splits on whitespace and keeps at most four words, so a line with four or more words
            // falls through to the shape error below.
            std::istringstream words(line);
            std::vector<std::string> parts;
            for (std::string word; words >> word && parts.size() < 4;)
            {
                parts.push_back(word);
            }
            // Three words are the control channel's "ID KEY TOKEN". The id must equal --player as
            // plain decimal text, so "007" does not match 7. It is then dropped, leaving the
            // two-word form.
            if (parts.size() == 3)
            {
                if (parts[0] != std::to_string(playerId))
                {
                    throw std::runtime_error("the credentials are for another player id than --player");
                }
                parts.erase(parts.begin());
            }
            std::optional<Credentials> credentials;
            if (parts.size() == 2)
            {
                // An empty result from ParseCredentialTexts ends in the same error as a wrong word
                // count.
                credentials = ParseCredentialTexts(parts[0], parts[1]);
            }
            if (!credentials)
            {
                throw std::runtime_error("the credentials must be a key of 64 and a token of 32 hexadecimal digits, "
                                         "separated by a space");
            }
            return *credentials;
        }

        Credentials CredentialsFromFile(const std::string& path, std::uint16_t playerId)
        {
            std::ifstream file;
            std::istream* in = &std::cin;
            // "-" reads standard input; otherwise the named file is read, and the error quotes
            // only its path, never its content.
            if (path != "-")
            {
                file.open(path);
                if (!file)
                {
                    throw std::runtime_error("cannot open the credentials file '" + path + "'");
                }
                in = &file;
            }
            std::string line;
            // Only the first line counts; an empty or missing line has no words and gets the shape
            // error.
            std::getline(*in, line);
            if (line.size() > kMaxCredentialLine)
            {
                throw std::runtime_error("the credentials line is too long");
            }
            return CredentialsFromLine(line, playerId);
        }

        Credentials CredentialsFromControl(std::uint16_t port, std::uint16_t playerId)
        {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
            {
                throw std::runtime_error(std::string("cannot open a socket: ") + std::strerror(errno));
            }
            // Closes the socket before throwing, so each failure after this point releases the
            // descriptor.
            const auto fail = [&](const std::string& what) {
                close(fd);
                throw std::runtime_error(what);
            };
            // Five-second limits on sending and receiving; a silent channel makes recv fail, and
            // reading ends with whatever arrived.
            const timeval timeout{5, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
            sockaddr_in address{};
            address.sin_family = AF_INET;
            // Only the loopback address is contacted; --control supplies just the port.
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(port);
            if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            {
                fail("cannot reach the control channel on 127.0.0.1:" + std::to_string(port) + ": " +
                     std::strerror(errno));
            }
            // For example, --player 12 sends "session 12\n".
            const std::string request = "session " + std::to_string(playerId) + "\n";
            // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; a short
            // send also counts as failure.
            if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            {
                fail("cannot write to the control channel");
            }
            std::string answer;
            char byte = 0;
            // Reads byte by byte up to the newline and keeps at most kMaxCredentialLine + 1 bytes,
            // so a peer cannot grow the answer without limit.
            while (answer.size() <= kMaxCredentialLine)
            {
                const ssize_t got = recv(fd, &byte, 1, 0);
                // An interrupted read is retried; another error, end of stream or the newline ends
                // the answer.
                if (got < 0 && errno == EINTR)
                {
                    continue;
                }
                if (got <= 0 || byte == '\n')
                {
                    break;
                }
                answer += byte;
            }
            close(fd);
            // An answer starting with "error " carries the server's reason, shown without that
            // prefix; any other answer is parsed as credentials.
            if (answer.rfind("error ", 0) == 0)
            {
                throw std::runtime_error("the control channel answered: " + answer.substr(6));
            }
            return CredentialsFromLine(answer, playerId);
        }

    }

    std::string BotHelp()
    {
        return std::string("bot: authenticates with a voice server, speaks a tone or a WAV file in 20 ms Opus\n"
                           "  frames, keeps the session alive and reports what it heard from other players.\n"
                           "  Credentials are never taken on the command line, where other users could read them.\n") +
               OptionsHelp(kBotOptions);
    }

    int RunBot(std::span<const std::string_view> arguments)
    {
        const Arguments options(kBotOptions, arguments);
        VoiceBot::Options bot;
        const std::string server = options.Required("server");
        if (!ParseEndpoint(server, bot.server))
        {
            throw UsageError("--server must be ADDRESS:PORT such as 127.0.0.1:7000, not '" + server + "'");
        }
        // Called only so that a missing --player throws; Unsigned then parses it, capped at 999 so
        // the cast to 16 bits loses nothing.
        options.Required("player");
        bot.playerId = static_cast<std::uint16_t>(options.Unsigned("player", kMaxPlayers - 1, 0));
        // Equal results mean both sources or neither were given; exactly one is accepted.
        if (options.Has("credentials") == options.Has("control"))
        {
            throw UsageError("give the credentials with exactly one of --credentials and --control");
        }
        if (options.Has("tone") && options.Has("wav"))
        {
            throw UsageError("--tone and --wav cannot be given together");
        }
        if (options.Has("amplitude") && !options.Has("tone"))
        {
            throw UsageError("--amplitude goes with --tone");
        }
        if (options.Has("tone") && !options.Has("duration"))
        {
            throw UsageError("--tone needs --duration");
        }
        // Without --tone the frequency falls back to 0 and is not used; with it, the cap of 23999
        // keeps the tone below 24000 Hz, half of 48 kHz.
        const double frequency = options.Number("tone", 1.0, 23999.0, 0.0);
        const double amplitude = options.Share("amplitude", 0.5);
        // One hour in milliseconds, the cap for --duration, --listen and --timeout.
        constexpr std::uint64_t kHour = 3600000;
        std::optional<std::chrono::milliseconds> duration;
        if (options.Has("duration"))
        {
            // Left empty when not given; --tone requires it (checked above), and a WAV file then
            // plays at its own length.
            duration = std::chrono::milliseconds(options.Unsigned("duration", kHour, 0));
        }
        const std::chrono::milliseconds listen(options.Unsigned("listen", kHour, 0));
        const std::chrono::milliseconds timeout(options.Unsigned("timeout", kHour, 5000));
        // The WAV file is read before anything goes on the network.
        std::vector<std::int16_t> samples;
        if (const std::optional<std::string> wav = options.Value("wav"))
        {
            // Loaded here, so a bad file fails before credentials are fetched or the server is
            // contacted.
            samples = LoadWav(*wav);
        }

        if (const std::optional<std::string> file = options.Value("credentials"))
        {
            bot.credentials = CredentialsFromFile(*file, bot.playerId);
        }
        else
        {
            std::uint16_t port = 0;
            const std::string text = *options.Value("control");
            // Port 0 is refused even if ParsePort accepts it, so --control takes 1 to 65535.
            if (!ParsePort(text, port) || port == 0)
            {
                throw UsageError("--control must be a port from 1 to 65535, not '" + text + "'");
            }
            bot.credentials = CredentialsFromControl(port, bot.playerId);
        }

        VoiceBot voiceBot(bot);
        // Empty means no answer came within the timeout; otherwise it holds the server's result
        // byte, and only 0 is accepted.
        const std::optional<std::uint8_t> result = voiceBot.Authenticate(timeout);
        if (!result)
        {
            throw std::runtime_error("the server at " + server + " did not answer the authentication within " +
                                     std::to_string(timeout.count()) + " ms");
        }
        if (*result != 0)
        {
            throw std::runtime_error("the server refused the credentials (result " + std::to_string(*result) + ")");
        }
        PrintLine("authenticated as player " + std::to_string(bot.playerId) + " from port " +
              std::to_string(voiceBot.LocalPort()));

        bool spoke = false;
        if (options.Has("tone"))
        {
            // Dereferencing duration is sound because --tone requires --duration.
            spoke = voiceBot.SpeakTone(frequency, amplitude, *duration);
        }
        else if (!samples.empty())
        {
            spoke = voiceBot.SpeakSamples(std::move(samples), duration);
        }
        if (spoke)
        {
            // Waits until speaking ends or the session leaves Authenticated. The two-hour cap is
            // longer than any allowed --duration.
            voiceBot.WaitUntil([](const BotStatistics& s) { return !s.speaking || s.state != BotState::Authenticated; },
                               std::chrono::milliseconds(2 * kHour));
        }
        // Then stays for --listen, leaving early once the session is no longer Authenticated.
        voiceBot.WaitUntil([](const BotStatistics& s) { return s.state != BotState::Authenticated; }, listen);
        voiceBot.Stop();

        const BotStatistics s = voiceBot.Statistics();
        // The map gives per-player lines in ascending id order; for example, three frames from
        // player 4 and one from player 7 print player 4's line first.
        std::map<std::uint16_t, std::size_t> heard;
        for (const HeardFrame& frame : voiceBot.Heard())
        {
            ++heard[frame.playerId];
        }
        PrintLine("spoke " + std::to_string(s.voiceSent) + " frames; heard " + std::to_string(s.voiceHeard) + " frames");
        for (const auto& [playerId, frames] : heard)
        {
            PrintLine("  from player " + std::to_string(playerId) + ": " + std::to_string(frames) + " frames");
        }
        // An Ended session fails the run even after speaking worked; an empty failure text is
        // reported as unanswered keepalives.
        if (s.state == BotState::Ended)
        {
            throw std::runtime_error(s.failure.empty() ? "the session ended: the server stopped answering keepalives"
                                                       : "the bot failed: " + s.failure);
        }
        return 0;
    }
}
