/*
 * Drives the client's voice transport with one datagram per fuzz input, through a single session
 * kept for the whole process. FeedDatagram restarts the session on each input and may first
 * authenticate it with a sealed success. It then delivers the body either sealed with the session
 * key or as it came. Voice that the transport hands out goes through the jitter buffers and is
 * counted, so a raw datagram that does not open with the key can be checked to have changed
 * neither the transport's state nor that count.
 */
#include "VoiceFeed.h"

#include "Client/Private/Voice/JitterBuffers.h"
#include "Client/Private/Voice/VoiceTransport.h"
#include "Host/Sim/World/Process.h"
#include "Shared/Public/Logger.h"
#include "Shared/Voice/VoiceProtocol.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace voice_fuzz
{
    namespace
    {
        // Deliver stamps every datagram with this endpoint, and Data gives the session the same
        // port, so all input comes from the server the session was started for.
        constexpr host::net::Endpoint kServer{0x7F000001, 7000};

        void Check(bool holds, const char* what)
        {
            if (!holds)
            {
                std::fprintf(stderr, "voice check failed: %s\n", what);
                std::abort();
            }
        }

        // The key's bytes rise one by one from 0x40. VoiceSeeds.cpp fills its key the same way, so
        // the raw seeds sealed there open with this key.
        voice::Key FixedKey()
        {
            voice::Key key{};
            for (std::size_t i = 0; i < key.size(); ++i)
            {
                key[i] = static_cast<std::uint8_t>(0x40 + i);
            }
            return key;
        }

        struct Session
        {
            // Runs once, before the first datagram; the members, transport included, are already
            // built when this body runs. The log goes to a file in the temporary folder, with
            // console echo off.
            Session()
            {
                host::sim::ProcessConfig config;
                config.echoConsole = false;
                host::sim::Process::Current().Configure(std::move(config), {});
                const auto log = std::filesystem::temp_directory_path() / "velmora-fuzz-voice.log";
                Singleton<Logger>::Initialize(log.string());
            }

            // Builds what StartSession takes: credential A is the encoded fixed key, credential B
            // a run of '0' characters, and the port is kServer's.
            IVoiceChatSink::Session Data() const
            {
                IVoiceChatSink::Session session;
                const voice::Bytes a = voice::EncodeCredential(key);
                std::copy(a.begin(), a.end(), session.credentialA.begin());
                session.credentialB.fill('0');
                session.address = "127.0.0.1";
                session.port = kServer.port;
                return session;
            }

            // Only the size and the sender of the received record are set; the bytes travel as the
            // span.
            void Deliver(std::span<const std::uint8_t> datagram)
            {
                host::net::Received from;
                from.size = datagram.size();
                from.from = kServer;
                transport.HandleDatagram(datagram, from);
            }

            // Members are built in declaration order, so the key, jitter buffers, players and
            // counter exist before the transport whose callback uses them, and are destroyed after
            // it.
            voice::Key key = FixedKey();
            std::uint64_t sequence = 0;
            JitterBuffers jitter;
            VoicePlayers players;
            std::uint32_t voiceCalls = 0;
            // The local player id is always 0 and the clock stays at 0 ms, so the transport's
            // time-based behaviour is the same on every run.
            VoiceTransport transport{VoiceTransport::Dependencies{
                .voice =
                    [this](std::uint16_t id, std::uint32_t frame, std::span<const std::uint8_t> bytes) {
                        Check(id < voice::kMaxPlayers, "voice comes from a player id below 1000");
                        Check(bytes.size() <= voice::kMaxOpusFrameSize, "a voice frame holds at most 468 bytes");
                        // Each frame is accepted and processed at once, and the decoded samples
                        // are then dropped under the player's lock so they do not pile up across
                        // inputs.
                        ++voiceCalls;
                        jitter.Accept(players[id], id, frame, bytes, VoiceClock::now());
                        jitter.Process(players[id], id, VoiceClock::now());
                        std::lock_guard lock(players[id].mutex);
                        players[id].pcm.clear();
                    },
                .localPlayerId = [] { return std::uint16_t{0}; },
                .nowMs = [] { return std::uint32_t{0}; },
            }};
        };

        Session& TheSession()
        {
            // Built on the first input and kept for the whole process; the transport, jitter
            // buffers, sequence and voice count carry over between inputs.
            static Session session;
            return session;
        }
    }

    std::vector<std::uint8_t> Input(std::uint8_t flags, std::span<const std::uint8_t> body)
    {
        std::vector<std::uint8_t> input{flags};
        input.insert(input.end(), body.begin(), body.end());
        return input;
    }

    void FeedDatagram(std::span<const std::uint8_t> input)
    {
        if (input.empty())
        {
            return;
        }
        Session& session = TheSession();
        const std::uint8_t flags = input[0];
        const std::span<const std::uint8_t> body = input.subspan(1);

        // Restarting puts the transport back to waiting for its authentication result, whatever
        // the previous input left.
        session.transport.StartSession(session.Data());
        if (flags & kAuthenticated)
        {
            // The pre-increment gives each sealed datagram a sequence number one above the last,
            // starting at 1.
            session.Deliver(voice::SealServerDatagram(session.key, ++session.sequence, voice::AuthenticationResult(0)));
            Check(session.transport.GetState() == VoiceTransport::kAuthenticated, "a sealed success authenticates");
        }
        // Taken after the optional authentication, so only the fuzzed body's effect is compared.
        const std::uint32_t before = session.transport.GetState();
        const std::uint32_t voiceBefore = session.voiceCalls;
        if (flags & kSealed)
        {
            session.Deliver(voice::SealServerDatagram(session.key, ++session.sequence, body));
        }
        else
        {
            session.Deliver(body);
            // Nothing unsealed by the key may change the session.
            const bool authentic = [&] {
                voice::Bytes plain;
                return voice::OpenServerDatagram(session.key, body, plain) == voice::OpenStatus::Opened;
            }();
            if (!authentic)
            {
                Check(session.transport.GetState() == before, "an unauthentic datagram changes no state");
                Check(session.voiceCalls == voiceBefore, "an unauthentic datagram carries no voice");
            }
        }
    }
}
