/*
 * Covers VoiceTransport, the client side of a voice chat session. Update asks for a session while
 * connected, StartSession sends the authentication request, HandleDatagram checks and opens each
 * incoming datagram, and KeepalivePass keeps the session going. The fixture supplies time through
 * nowMs_, collects handed-on voice frames in heard_ and records observer callbacks. It seals
 * server messages with the same key that the session credential is built from. Results are read
 * from GetState, NextSequence, the captured log and the observer.
 */
#include "Client/Private/Voice/VoiceTransport.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    using namespace std::chrono_literals;
    using voice::Bytes;

    constexpr host::net::Endpoint kServer{0x7F000001, 7000};

    struct Heard
    {
        std::uint16_t id;
        std::uint32_t frame;
        Bytes bytes;
    };

    class RecordingObserver final : public IVoiceObserver
    {
    public:
        std::vector<std::pair<std::uint32_t, std::uint32_t>> states;
        std::vector<std::string> received;

        void StateChanged(std::uint32_t from, std::uint32_t to) override
        {
            states.emplace_back(from, to);
        }
        void DatagramSent(std::uint8_t, std::uint64_t, std::size_t) override {}
        void DatagramReceived(std::uint8_t type, std::uint64_t, std::size_t, std::string_view dropped) override
        {
            // Each entry is the message type, followed by the drop reason when there is one.
            received.push_back(std::to_string(type) + (dropped.empty() ? "" : " " + std::string(dropped)));
        }
    };

    class VoiceTransportTest : public testing::Test
    {
    protected:
        VoiceTransportTest()
        {
            // A fixed non-zero key; the credential and every sealed server datagram are built from
            // it.
            for (std::size_t i = 0; i < key_.size(); ++i)
            {
                key_[i] = static_cast<std::uint8_t>(i * 7 + 1);
            }
            transport_.SetObserver(&observer_);
        }

        IVoiceChatSink::Session Session() const
        {
            IVoiceChatSink::Session session;
            // credentialA carries the encoded key, while credentialB is simply filled.
            const Bytes a = voice::EncodeCredential(key_);
            std::copy(a.begin(), a.end(), session.credentialA.begin());
            session.credentialB.fill('c');
            session.address = "127.0.0.1";
            session.port = 7000;
            return session;
        }

        void FromServer(const Bytes& message, host::net::Endpoint from = kServer, bool ipv4 = true)
        {
            // Each server message gets the next sequence number, starting at 1, so no number
            // repeats within a case.
            const Bytes datagram = voice::SealServerDatagram(key_, ++serverSequence_, message);
            Deliver(datagram, from, ipv4);
        }
        void Deliver(const Bytes& datagram, host::net::Endpoint from = kServer, bool ipv4 = true)
        {
            host::net::Received received;
            received.size = datagram.size();
            received.from = from;
            received.ipv4 = ipv4;
            transport_.HandleDatagram(datagram, received);
        }
        void Authenticate()
        {
            transport_.StartSession(Session());
            FromServer(voice::AuthenticationResult(0));
            ASSERT_EQ(transport_.GetState(), VoiceTransport::kAuthenticated);
            // Clears the log and the received list so that later checks see only what follows
            // authentication.
            log_.Clear();
            observer_.received.clear();
        }

        LogCapture log_;
        // The fake millisecond clock; cases move it forward by hand to cross timeouts.
        std::uint32_t nowMs_ = 100000;
        std::vector<Heard> heard_;
        VoiceTransport transport_{VoiceTransport::Dependencies{
            .voice = [this](std::uint16_t id, std::uint32_t frame,
                            std::span<const std::uint8_t> bytes) { heard_.push_back({id, frame, Bytes(bytes.begin(), bytes.end())}); },
            .localPlayerId = [] { return std::uint16_t{5}; },
            .nowMs = [this] { return nowMs_; },
        }};
        RecordingObserver observer_;
        voice::Key key_{};
        std::uint64_t serverSequence_ = 0;
    };

    TEST_F(VoiceTransportTest, RequestsASessionWhenConnectedAndRetriesAfterTimeoutsAndFailures)
    {
        int requests = 0;
        const auto request = [&] { ++requests; };
        // Nothing is requested while disconnected. Once connected, one request goes out and the
        // state becomes kRequested.
        transport_.Update(false, request);
        EXPECT_EQ(requests, 0) << "not connected";
        transport_.Update(true, request);
        EXPECT_EQ(requests, 1);
        EXPECT_EQ(transport_.GetState(), VoiceTransport::kRequested);

        // The request times out after exactly 5000 ms, not 4999. The next request then waits
        // another 2000 ms.
        nowMs_ += 4999;
        transport_.Update(true, request);
        EXPECT_EQ(transport_.GetState(), VoiceTransport::kRequested);
        nowMs_ += 1;
        transport_.Update(true, request);
        EXPECT_EQ(transport_.GetState(), VoiceTransport::kIdle);
        nowMs_ += 1999;
        transport_.Update(true, request);
        EXPECT_EQ(requests, 1) << "2 s after a timeout";
        nowMs_ += 1;
        transport_.Update(true, request);
        EXPECT_EQ(requests, 2);

        // After an init failure, the next request waits 10000 ms instead.
        transport_.InitFailed(3);
        nowMs_ += 9999;
        transport_.Update(true, request);
        EXPECT_EQ(requests, 2) << "10 s after an init failure";
        nowMs_ += 1;
        transport_.Update(true, request);
        EXPECT_EQ(requests, 3);

        EXPECT_EQ(log_.Messages(),
                  (std::vector<std::string>{"Sending voice init request", "Voice chat init timeout",
                                            "Sending voice init request", "Voice chat init failed: 3",
                                            "Sending voice init request"}));
    }

    TEST_F(VoiceTransportTest, AnUnansweredAuthenticationTimesOutLikeTheRequest)
    {
        transport_.StartSession(Session());
        EXPECT_EQ(transport_.GetState(), VoiceTransport::kAuthenticating);
        nowMs_ += 5000;
        // Authenticating has the same 5000 ms timeout as the request.
        transport_.Update(true, [] {});
        EXPECT_EQ(transport_.GetState(), VoiceTransport::kIdle);
        EXPECT_EQ(log_.Messages().back(), "Voice chat init timeout");
    }

    TEST_F(VoiceTransportTest, EverySessionStartsItsSequenceAtOne)
    {
        transport_.StartSession(Session());
        // StartSession sends the authentication request as sequence 1. Starting a new session
        // resets the count, so the next number is 2 again.
        EXPECT_EQ(transport_.NextSequence(), 2u) << "the authentication request took 1";
        transport_.Send(voice::KeepaliveMessage());
        EXPECT_EQ(transport_.NextSequence(), 3u);
        transport_.StartSession(Session());
        EXPECT_EQ(transport_.NextSequence(), 2u);
        EXPECT_EQ(log_.Messages().front(), "Voice chat server is 127.0.0.1:7000");
    }

    TEST_F(VoiceTransportTest, OnlyAuthenticDatagramsFromTheServerChangeAnything)
    {
        transport_.StartSession(Session());
        log_.Clear();

        // Six datagrams are rejected: wrong port, wrong address, not IPv4, byte 12 altered, byte 3
        // changed and a different key. Only five log lines appear, because the byte 3 case is
        // reported to the observer as bad_magic without one.
        FromServer(voice::AuthenticationResult(0), {0x7F000001, 7001});
        FromServer(voice::AuthenticationResult(0), {0x7F000002, 7000});
        FromServer(voice::AuthenticationResult(0), kServer, false);
        Bytes forged = voice::SealServerDatagram(key_, 50, voice::AuthenticationResult(0));
        forged[12] ^= 0xFF; // the tag
        Deliver(forged);
        Bytes foreign = voice::SealServerDatagram(key_, 51, voice::AuthenticationResult(0));
        foreign[3] = 'X';
        Deliver(foreign);
        voice::Key otherKey = key_;
        otherKey[0] ^= 1;
        Deliver(voice::SealServerDatagram(otherKey, 52, voice::AuthenticationResult(0)));

        EXPECT_EQ(transport_.GetState(), VoiceTransport::kAuthenticating);
        EXPECT_EQ(log_.Messages(), (std::vector<std::string>{"Not vc server addr", "Not vc server addr", "not ipv4",
                                                             "Failed to decrypt packet", "Failed to decrypt packet"}));
        EXPECT_EQ(observer_.received, (std::vector<std::string>{"0 not_server", "0 not_server", "0 not_ipv4",
                                                                "0 unauthentic", "0 bad_magic", "0 unauthentic"}));

        FromServer(voice::AuthenticationResult(0));
        EXPECT_EQ(transport_.GetState(), VoiceTransport::kAuthenticated);
    }

    TEST_F(VoiceTransportTest, ASecondAuthenticationResultIsIgnored)
    {
        transport_.StartSession(Session());
        FromServer(voice::AuthenticationResult(0));
        // After a success, a second result, even one with another code, adds no transition; only
        // two state changes are reported.
        FromServer(voice::AuthenticationResult(1));
        EXPECT_EQ(transport_.GetState(), VoiceTransport::kAuthenticated);
        EXPECT_EQ(log_.Messages().back(), "Voice authentication success");
        EXPECT_EQ(observer_.states, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 2}, {2, 3}}));
    }

    TEST_F(VoiceTransportTest, AFailedAuthenticationRetriesFiveSecondsLater)
    {
        transport_.StartSession(Session());
        // Result code 4 fails the authentication, and the next request comes exactly 5000 ms
        // later.
        FromServer(voice::AuthenticationResult(4));
        EXPECT_EQ(transport_.GetState(), VoiceTransport::kIdle);
        EXPECT_EQ(log_.Lines().back().level, LogLevel::Error);
        EXPECT_EQ(log_.Lines().back().message, "Voice authentication failed");
        int requests = 0;
        nowMs_ += 4999;
        transport_.Update(true, [&] { ++requests; });
        nowMs_ += 1;
        EXPECT_EQ(requests, 0);
        transport_.Update(true, [&] { ++requests; });
        EXPECT_EQ(requests, 1);
    }

    TEST_F(VoiceTransportTest, VoiceIsHandedOnWithinItsLimits)
    {
        Authenticate();
        // Frames of up to 468 bytes from ids up to 999 are handed on. A 469-byte frame, id 1000
        // and a message one byte short are dropped with a reason, and the session stays
        // authenticated.
        const Bytes frame(468, 0x11);
        FromServer(voice::ServerVoiceMessage(999, 77, frame));
        FromServer(voice::ServerVoiceMessage(12, 78, Bytes(469, 0x22)));
        FromServer(voice::ServerVoiceMessage(1000, 79, Bytes{1, 2, 3}));
        Bytes truncated = voice::ServerVoiceMessage(12, 80, Bytes{1, 2, 3});
        truncated.pop_back();
        FromServer(truncated);

        ASSERT_EQ(heard_.size(), 1u);
        EXPECT_EQ(heard_[0].id, 999);
        EXPECT_EQ(heard_[0].frame, 77u);
        EXPECT_EQ(heard_[0].bytes, frame);
        EXPECT_EQ(observer_.received, (std::vector<std::string>{"1", "1 out_of_range", "1 out_of_range", "1 truncated"}));
        EXPECT_EQ(transport_.GetState(), VoiceTransport::kAuthenticated);
    }

    TEST_F(VoiceTransportTest, SixUnansweredKeepalivesEndTheSession)
    {
        Authenticate();
        const auto start = VoiceClock::now();
        // Without answers, six keepalives go out before the session is lost, so the sequence
        // reaches 1 for authentication + 6 = next 8.
        for (auto t = 0ms; t < 3s && transport_.GetState() == VoiceTransport::kAuthenticated; t += 50ms)
        {
            transport_.KeepalivePass(start + t);
        }
        EXPECT_EQ(transport_.GetState(), VoiceTransport::kIdle);
        EXPECT_EQ(log_.Messages(), std::vector<std::string>{"Lost connection to the voice server (>5 keepalives missed)"});
        EXPECT_EQ(transport_.NextSequence(), 8u) << "six keepalives after the authentication request";
    }

    TEST_F(VoiceTransportTest, AnsweredKeepalivesKeepTheSession)
    {
        Authenticate();
        const auto start = VoiceClock::now();
        for (auto t = 0ms; t < 5s; t += 50ms)
        {
            const std::uint64_t before = transport_.NextSequence();
            transport_.KeepalivePass(start + t);
            if (transport_.NextSequence() != before)
            {
                // A keepalive is detected by the sequence moving, and each one is answered at
                // once, so the session outlasts 5 s.
                FromServer(voice::KeepaliveAnswer());
            }
        }
        EXPECT_EQ(transport_.GetState(), VoiceTransport::kAuthenticated);
        // About one keepalive a second over 5 s brings the next sequence to at least 5.
        EXPECT_GE(transport_.NextSequence(), 5u);
    }
}
