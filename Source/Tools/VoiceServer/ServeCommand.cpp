/*
 * Runs the serve command. It reads the options into VoiceServer::Options, starts the voice server
 * and then its control channel, and prints where both listen. It then blocks until SIGINT or
 * SIGTERM and prints closing counts. kServeOptions is used both to parse the arguments and to
 * write the help.
 */
#include "Tools/VoiceServer/CommandLine.h"
#include "Tools/VoiceServer/Commands.h"
#include "Tools/VoiceServer/ControlChannel.h"
#include "Tools/VoiceServer/EndpointText.h"
#include "Tools/VoiceServer/VoiceServer.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace voice::reference
{
    namespace
    {
        // Rows with an empty value part are flags, given without a value.
        constexpr OptionRow kServeOptions[] = {
            {"bind", "ADDRESS", "IPv4 address to serve voice on (default 127.0.0.1; 0.0.0.0: every interface)"},
            {"port", "PORT", "UDP port to serve voice on (default 0: any free port)"},
            {"control-port", "PORT", "TCP port of the control channel on 127.0.0.1 (default 0: any free port)"},
            {"loss", "RATE", "share of sent datagrams dropped, 0 to 1 (default 0)"},
            {"jitter", "MS", "largest random extra delay of a sent datagram in ms (default 0)"},
            {"reorder", "RATE", "share of sent datagrams swapped with the next one, 0 to 1 (default 0)"},
            {"duplicate", "RATE", "share of sent datagrams sent twice, 0 to 1 (default 0)"},
            {"dead", "", "receive and drop everything, answer nothing"},
            {"no-keepalive-answers", "", "leave keepalives unanswered"},
            {"seed", "N", "seed of the fault randomness (default 1)"},
            {"verbose", "", "print a line per session event (issued, authenticated, refused, ended)"},
        };

        // A missing option gives 0, which asks for any free port.
        std::uint16_t PortOption(const Arguments& arguments, std::string_view name)
        {
            const std::optional<std::string> text = arguments.Value(name);
            std::uint16_t port = 0;
            if (text && !ParsePort(*text, port))
            {
                throw UsageError("--" + std::string(name) + " must be a port from 0 to 65535, not '" + *text + "'");
            }
            return port;
        }

    }

    std::string ServeHelp()
    {
        return std::string("serve: serves the voice protocol on UDP until SIGINT or SIGTERM.\n"
                           "  Prints \"voice ADDRESS:PORT\" and \"control 127.0.0.1:PORT\" once listening.\n"
                           "  The control channel hands out credentials (\"session <id>\"), so it listens on\n"
                           "  127.0.0.1 only: anyone on this machine can use it.\n") +
               OptionsHelp(kServeOptions);
    }

    int RunServe(std::span<const std::string_view> arguments)
    {
        const Arguments options(kServeOptions, arguments);
        VoiceServer::Options server;
        // Without --bind, bindAddress keeps the value VoiceServer::Options starts with.
        if (const std::optional<std::string> bind = options.Value("bind");
            bind && !host::net::ParseIPv4(*bind, server.bindAddress))
        {
            throw UsageError("--bind must be an IPv4 address such as 127.0.0.1, not '" + *bind + "'");
        }
        server.port = PortOption(options, "port");
        const std::uint16_t controlPort = PortOption(options, "control-port");
        server.faults.loss = options.Share("loss", 0.0);
        // kMaxJitterMs is passed as the upper bound, the same limit CheckFaults applies to the
        // jitter.
        server.faults.jitterMs = static_cast<std::uint32_t>(options.Unsigned("jitter", kMaxJitterMs, 0));
        server.faults.reorder = options.Share("reorder", 0.0);
        server.faults.duplicate = options.Share("duplicate", 0.0);
        server.dead = options.Has("dead");
        server.answerKeepalives = !options.Has("no-keepalive-answers");
        // UINT64_MAX as the bound lets any 64-bit number be the seed.
        server.seed = options.Unsigned("seed", UINT64_MAX, 1);
        if (options.Has("verbose"))
        {
            // Without --verbose, log keeps the value VoiceServer::Options starts with.
            server.log = [](std::string_view line) { PrintLine(std::string(line)); };
        }

        // The threads started below inherit the mask, so the signals that
        // end the server reach only sigwait here.
        sigset_t endSignals;
        sigemptyset(&endSignals);
        sigaddset(&endSignals, SIGINT);
        sigaddset(&endSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

        VoiceServer voiceServer(server);
        // control is declared after voiceServer, so it is destroyed first and its handler never
        // outlives the server it refers to.
        ControlChannel control(controlPort, [&](std::string_view line) { return AnswerControlLine(voiceServer, line); });
        PrintLine("voice " + FormatEndpoint(voiceServer.LocalEndpoint()));
        PrintLine("control " + FormatEndpoint({0x7F000001, control.Port()}));

        int signal = 0;
        // Returns once SIGINT or SIGTERM is pending. They are blocked above, so no handler runs
        // first.
        sigwait(&endSignals, &signal);
        // The control channel stops first, so no request reaches a server that is stopping. The
        // statistics are read only after both have stopped.
        control.Stop();
        voiceServer.Stop();
        const ServerStatistics s = voiceServer.Statistics();
        PrintLine("stopped: received " + std::to_string(s.received) + ", dropped " + std::to_string(s.DroppedTotal()) +
                  ", authenticated " + std::to_string(s.authenticated) + ", relayed " +
                  std::to_string(s.voiceRelayed) + ", sent " + std::to_string(s.link.sent));
        return 0;
    }
}
