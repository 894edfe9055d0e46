/*
 * Tests the reference voice server over real loopback UDP sockets. VoiceBot clients authenticate
 * with credentials the server issues, and RawPeer sockets send hand-built datagrams sealed by a
 * RawClient. Each test builds its own VoiceServer, issues sessions, drives traffic, then checks
 * server counters, session views and what the peers received. Server and bots work on their own
 * threads, so every check first waits for a statistics predicate within kPatience instead of
 * sleeping. The fault tests give the server a seed so loss, duplication and reordering can be
 * repeated.
 */
#include "RawPeer.h"

#include "Tools/VoiceServer/CredentialText.h"
#include "Tools/VoiceServer/VoiceBot.h"
#include "Tools/VoiceServer/VoiceServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

namespace
{
    using namespace std::chrono_literals;
    using namespace voice::reference;
    using voice::Bytes;

    // The IPv4 loopback address as one 32-bit value, so bots and raw peers reach the server on
    // this host.
    constexpr std::uint32_t kLoopback = 0x7F000001;

    // Builds the endpoint from the port the server reports, so tests work with whatever port it
    // bound.
    host::net::Endpoint Where(const VoiceServer& server)
    {
        return {kLoopback, server.Port()};
    }

    // Each call issues a new session for playerId. Issuing again for the same id replaces the
    // credentials, so call this once per bot.
    VoiceBot::Options BotOptions(VoiceServer& server, std::uint16_t playerId)
    {
        VoiceBot::Options options;
        options.server = Where(server);
        options.playerId = playerId;
        options.credentials = server.IssueSession(playerId);
        return options;
    }

    // ---- Sessions and authentication ----------------------------------

    TEST(VoiceServer, AuthenticationBindsTheSessionOnlyWithTheRightToken)
    {
        struct Case
        {
            const char* name;
            bool rightToken;
        };
        // Both cases share one setup and differ only in the token, so each runs against a fresh
        // server.
        for (const Case c : {Case{"right token", true}, Case{"wrong token", false}})
        {
            SCOPED_TRACE(c.name);
            VoiceServer server({});
            VoiceBot::Options options = BotOptions(server, 7);
            if (!c.rightToken)
            {
                // Flips one bit of one token byte but keeps the key. The request still opens, so
                // the server answers with a refusal instead of dropping it.
                options.credentials.token[3] ^= 0x40;
            }
            VoiceBot bot(options);
            // Holds the server's result code, with 0 meaning accepted, or nullopt if no answer
            // came in time. has_value() therefore shows that even a wrong token is answered.
            const std::optional<std::uint8_t> result = bot.Authenticate(kPatience);
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(*result == 0, c.rightToken);
            EXPECT_EQ(bot.Statistics().state, c.rightToken ? BotState::Authenticated : BotState::Refused);

            // The session exists in both cases because it was issued. Only the authenticated flag
            // and the bound endpoint depend on the token.
            const std::optional<SessionView> session = server.Session(7);
            ASSERT_TRUE(session.has_value());
            EXPECT_EQ(session->authenticated, c.rightToken);
            if (c.rightToken)
            {
                EXPECT_EQ(session->endpoint, (host::net::Endpoint{kLoopback, bot.LocalPort()}));
            }
            // The server's own sequence starts at 1 in every session.
            EXPECT_EQ(session->lastSentSequence, 1u);
            // The bot received the authentication result as sequence 1, whether it was accepted or
            // refused.
            EXPECT_EQ(bot.Statistics().lastReceivedSequence, 1u);
            const ServerStatistics stats = server.Statistics();
            EXPECT_EQ(stats.authenticated, c.rightToken ? 1u : 0u);
            EXPECT_EQ(stats.refused, c.rightToken ? 0u : 1u);
        }
    }

    TEST(VoiceServer, KeepalivesAreAnsweredUnlessSwitchedOff)
    {
        for (const bool answer : {true, false})
        {
            SCOPED_TRACE(answer ? "answered" : "unanswered");
            VoiceServer server({.answerKeepalives = answer});
            VoiceBot::Options options = BotOptions(server, 2);
            // A 40 ms idle and retry keep the keepalive cycle short, so six unanswered rounds end
            // well within kPatience.
            options.keepaliveIdle = 40ms;
            options.keepaliveRetry = 40ms;
            VoiceBot bot(options);
            ASSERT_EQ(bot.Authenticate(kPatience), std::uint8_t{0});
            if (answer)
            {
                // Three answers show the exchange repeats instead of happening once.
                ASSERT_TRUE(bot.WaitUntil([](const BotStatistics& s) { return s.keepaliveAnswers >= 3; }, kPatience));
                EXPECT_EQ(bot.Statistics().state, BotState::Authenticated);
                EXPECT_GE(server.Statistics().keepalivesAnswered, 3u);
            }
            else
            {
                // The sixth unanswered keepalive in a row ends the bot's session.
                ASSERT_TRUE(bot.WaitUntil([](const BotStatistics& s) { return s.state == BotState::Ended; }, kPatience));
                // Exactly six, so the bot sends nothing more once it has ended.
                EXPECT_EQ(bot.Statistics().keepalivesSent, 6u);
                // Waits for the server to have read all six, because the bot can end before its
                // last datagram is counted. Zero answered then shows the switch held the replies
                // back.
                ASSERT_TRUE(server.WaitUntil([](const ServerStatistics& s) { return s.keepalives == 6; }, kPatience));
                EXPECT_EQ(server.Statistics().keepalivesAnswered, 0u);
                EXPECT_EQ(bot.Statistics().keepaliveAnswers, 0u);
            }
        }
    }

    TEST(VoiceServer, RelaysVoiceToEveryOtherAuthenticatedSessionWithTheSpeakersId)
    {
        VoiceServer server({});
        VoiceBot speaker(BotOptions(server, 11));
        VoiceBot listener(BotOptions(server, 12));
        server.IssueSession(13); // issued, never authenticated: hears nothing
        ASSERT_EQ(speaker.Authenticate(kPatience), std::uint8_t{0});
        ASSERT_EQ(listener.Authenticate(kPatience), std::uint8_t{0});

        // The assertions below expect this 200 ms tone to be spoken as ten frames.
        ASSERT_TRUE(speaker.SpeakTone(440.0, 0.5, 200ms));
        // The speaker must have sent everything before waiting on the listener, or the count of
        // ten could be reached early or missed.
        ASSERT_TRUE(speaker.WaitUntilSilent(kPatience));
        ASSERT_TRUE(listener.WaitUntil([](const BotStatistics& s) { return s.voiceHeard == 10; }, kPatience));

        const std::vector<SpokenFrame> spoken = speaker.Spoken();
        const std::vector<HeardFrame> heard = listener.Heard();
        ASSERT_EQ(spoken.size(), 10u);
        ASSERT_EQ(heard.size(), 10u);
        // With no faults set, frames arrive in the order spoken. Each one carries the speaker's
        // id, 11, and is byte-identical to what was sent.
        for (std::size_t i = 0; i < heard.size(); ++i)
        {
            EXPECT_EQ(heard[i].playerId, 11);
            EXPECT_EQ(heard[i].frameNumber, spoken[i].frameNumber);
            EXPECT_EQ(heard[i].frame, spoken[i].frame);
        }
        // A speaker is never relayed its own voice.
        EXPECT_EQ(speaker.Statistics().voiceHeard, 0u);
        const ServerStatistics stats = server.Statistics();
        EXPECT_EQ(stats.voiceReceived, 10u);
        // Relayed equals received because exactly one other session is authenticated. The issued
        // but unauthenticated session 13 adds nothing.
        EXPECT_EQ(stats.voiceRelayed, 10u);
    }

    TEST(VoiceServer, EveryIssuedSessionHasFreshCredentialsAndReplacesThePreviousOne)
    {
        VoiceServer server({});
        const Credentials first = server.IssueSession(5);
        const Credentials second = server.IssueSession(5);
        const Credentials other = server.IssueSession(6);
        const std::set<voice::Key> keys = {first.key, second.key, other.key};
        const std::set<voice::Token> tokens = {first.token, second.token, other.token};
        // Three distinct keys and tokens, including the two for player 5, show that reissuing
        // never reuses credentials.
        EXPECT_EQ(keys.size(), 3u);
        EXPECT_EQ(tokens.size(), 3u);
        // A player id out of the accepted range throws instead of issuing.
        EXPECT_THROW(server.IssueSession(1000), std::out_of_range);

        // The same kind of session, with its credentials given as text.
        const CredentialTexts texts = server.IssueSessionTexts(8);
        const auto lowerHex = [](const std::string& text) {
            return std::all_of(text.begin(), text.end(),
                               [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
        };
        // 64 hex characters for the key and 32 for the token, that is 32 and 16 bytes, in
        // lowercase only.
        EXPECT_EQ(texts.key.size(), 64u);
        EXPECT_EQ(texts.token.size(), 32u);
        EXPECT_TRUE(lowerHex(texts.key) && lowerHex(texts.token));

        // The texts are the session's credentials: a bot given them authenticates.
        const std::optional<Credentials> parsed = ParseCredentialTexts(texts.key, texts.token);
        ASSERT_TRUE(parsed.has_value());
        // Credentials parsed back from the texts must authenticate, which ties the text form to
        // the session.
        VoiceBot textBot({.server = Where(server), .playerId = 8, .credentials = *parsed});
        EXPECT_EQ(textBot.Authenticate(kPatience), std::uint8_t{0});

        // The replaced credentials open nothing any more.
        VoiceBot stale({.server = Where(server), .playerId = 5, .credentials = first});
        // The replaced key cannot open the request, so the server drops it silently and the bot
        // gets no answer. The short patience only bounds the wait.
        EXPECT_EQ(stale.Authenticate(300ms), std::nullopt);
        // At least one Unauthentic drop, left open to more in case the bot sends more than one
        // request while it waits.
        EXPECT_GE(server.Statistics().Dropped(DropReason::Unauthentic), 1u);

        // A new session for an authenticated player unbinds it.
        VoiceBot current({.server = Where(server), .playerId = 5, .credentials = second});
        ASSERT_EQ(current.Authenticate(kPatience), std::uint8_t{0});
        ASSERT_TRUE(server.Session(5)->authenticated);
        // Reissuing for a bound player clears authenticated at once, before any datagram arrives.
        server.IssueSession(5);
        EXPECT_FALSE(server.Session(5)->authenticated);
        // EndSession reports whether a session existed, so a second call on the same id returns
        // false.
        EXPECT_TRUE(server.EndSession(5));
        EXPECT_FALSE(server.Session(5).has_value());
        EXPECT_FALSE(server.EndSession(5));
    }

    TEST(VoiceServer, ADeadServerReadsEverythingAndAnswersNothing)
    {
        // A dead server still reads each datagram but drops it with reason Dead and answers
        // nothing.
        VoiceServer server({.dead = true});
        VoiceBot bot(BotOptions(server, 3));
        EXPECT_EQ(bot.Authenticate(300ms), std::nullopt);
        // Waits until some datagram arrived and every one received was dropped as Dead.
        ASSERT_TRUE(server.WaitUntil(
            [](const ServerStatistics& s) { return s.received >= 1 && s.Dropped(DropReason::Dead) == s.received; },
            kPatience));
        const ServerStatistics stats = server.Statistics();
        // Nothing was opened and nothing was sent, not even a refusal.
        EXPECT_EQ(stats.opened, 0u);
        EXPECT_EQ(stats.link.sent, 0u);
        // The session stays issued but unbound.
        EXPECT_FALSE(server.Session(3)->authenticated);

        // Reviving the server at runtime lets the same bot, with unchanged credentials,
        // authenticate.
        server.SetDead(false);
        EXPECT_EQ(bot.Authenticate(kPatience), std::uint8_t{0});
    }

    TEST(VoiceServer, RejectsBadOptions)
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Each entry breaks one rule: a probability below 0, above 1 or NaN, or a jitter above
        // kMaxJitterMs.
        const Faults cases[] = {
            {.loss = -0.1}, {.loss = 1.5},       {.loss = nan},  {.jitterMs = kMaxJitterMs + 1},
            {.reorder = 2}, {.duplicate = -1.0}, {.reorder = nan},
        };
        for (const Faults& faults : cases)
        {
            EXPECT_THROW(VoiceServer({.faults = faults}), std::invalid_argument);
        }
        VoiceServer first({});
        // A second server on a port already in use fails to bind and throws runtime_error.
        EXPECT_THROW(VoiceServer({.port = first.Port()}), std::runtime_error);
        // SetFaults applies the same checks as the constructor.
        EXPECT_THROW(first.SetFaults({.duplicate = 1.01}), std::invalid_argument);
    }

    // ---- What must change nothing ---------------------------------------

    // A session authenticated from `peer`, with a second, unauthenticated
    // session beside it.
    class ForgedDatagrams : public ::testing::Test
    {
    protected:
        // Authenticates session 4 by hand from peer_ and leaves session 5 issued but never bound.
        // Any failed ASSERT here stops the test before its body runs.
        void SetUp() override
        {
            const Credentials credentials = server_.IssueSession(4);
            client_ = RawClient{4, credentials.key, credentials.token};
            const Credentials otherCredentials = server_.IssueSession(5);
            other_ = RawClient{5, otherCredentials.key, otherCredentials.token};
            // Seal stamps the client's next sequence. client_.sequence then holds the last
            // sequence sent, which the replay cases below rely on.
            authentication_ = client_.Seal(voice::AuthenticationRequest(client_.token));
            peer_.Send(Where(server_), authentication_);
            // The peer's one datagram is the authentication result.
            ASSERT_TRUE(peer_.WaitForCount(1, kPatience));
            // The sending thread counts a datagram after the socket took it.
            ASSERT_TRUE(server_.WaitUntil([](const ServerStatistics& s) { return s.link.sent == 1; }, kPatience));
            ASSERT_TRUE(server_.Session(4)->authenticated);
        }

        // Declared first, so it is built before and destroyed after the sockets and clients that
        // talk to it.
        VoiceServer server_{{}};
        RawPeer peer_;
        // A second socket, so datagrams can come from an endpoint other than the bound one.
        RawPeer stranger_;
        RawClient client_;
        RawClient other_;
        Bytes authentication_;
    };

    // Flips the lowest bit of one byte. at() throws if the offset is past the end, which keeps a
    // too-short datagram from passing unnoticed.
    Bytes Flipped(Bytes datagram, std::size_t at)
    {
        datagram.at(at) ^= 0x01;
        return datagram;
    }

    // Builds a client voice message whose frame is `size` bytes of 0x55. Its little-endian length
    // field, bytes 6 and 7, can differ from the real size.
    Bytes VoiceWithFrameOf(std::size_t size, std::uint16_t lengthField)
    {
        Bytes message(voice::kClientVoiceHeaderSize + size, 0x55);
        message[0] = static_cast<std::uint8_t>(voice::MessageType::Voice);
        message[5] = 0;
        message[6] = static_cast<std::uint8_t>(lengthField);
        message[7] = static_cast<std::uint8_t>(lengthField >> 8);
        return message;
    }

    TEST_F(ForgedDatagrams, AreDroppedWithoutAnyEffect)
    {
        struct Case
        {
            const char* name;
            std::function<Bytes()> datagram;
            DropReason reason;
            bool fromStranger = false;
        };
        // Every case below is dropped, so neither client_.sequence nor the session's window moves,
        // and `next` stays fresh for each case.
        const std::uint64_t next = client_.sequence + 1;
        const Bytes keepalive = voice::KeepaliveMessage();
        // Each case breaks exactly one check, so the expected DropReason shows which check the
        // server applies to it. The stranger cases use next + 5 and next + 6 so they pass the
        // replay check and fail only on the endpoint.
        const Case cases[] = {
            {"bad magic", [&] { return Flipped(client_.SealAt(next, keepalive), 0); }, DropReason::NotOurs},
            {"shorter than the header", [] { return Bytes{'V', 'L', 'M', 'V', 1, 0, 0}; }, DropReason::NotOurs},
            {"unknown player id", [&] { return RawClient{77, client_.key}.SealAt(next, keepalive); },
             DropReason::NoSession},
            {"tag altered", [&] { return Flipped(client_.SealAt(next, keepalive), 14); }, DropReason::Unauthentic},
            {"ciphertext altered", [&] { return Flipped(client_.SealAt(next, keepalive), 30); },
             DropReason::Unauthentic},
            {"sequence altered", [&] { return Flipped(client_.SealAt(next, keepalive), 5); }, DropReason::Unauthentic},
            {"player id altered", [&] { return Flipped(client_.SealAt(next, keepalive), 12); },
             DropReason::Unauthentic},
            {"another session's key", [&] { return RawClient{4, other_.key}.SealAt(next, keepalive); },
             DropReason::Unauthentic},
            {"only a header and no tag", [&] {
                 // Cut to a header plus 3 bytes, too short for a tag. The header still parses, so
                 // the drop is Unauthentic, not NotOurs.
                 Bytes datagram = client_.SealAt(next, keepalive);
                 datagram.resize(voice::kClientHeaderSize + 3);
                 return datagram;
             },
             DropReason::Unauthentic},
            {"the authentication replayed", [&] { return authentication_; }, DropReason::Replayed},
            {"the last sequence again", [&] { return client_.SealAt(client_.sequence, keepalive); },
             DropReason::Replayed},
            {"sequence zero", [&] { return client_.SealAt(0, keepalive); }, DropReason::Replayed},
            {"from another endpoint", [&] { return client_.SealAt(next + 5, keepalive); }, DropReason::Foreign, true},
            {"voice from another endpoint",
             [&] { return client_.SealAt(next + 6, voice::ClientVoiceMessage(1, Bytes(20, 1))); }, DropReason::Foreign,
             true},
            {"to a session not authenticated", [&] { return other_.SealAt(1, keepalive); }, DropReason::Foreign},
            {"unknown message type", [&] { return client_.SealAt(next, Bytes{9}); }, DropReason::Malformed},
            {"empty message", [&] { return client_.SealAt(next, Bytes{}); }, DropReason::Malformed},
            {"Opus frame above 468 bytes", [&] { return client_.SealAt(next, VoiceWithFrameOf(469, 469)); },
             DropReason::Malformed},
            {"length beyond the message", [&] { return client_.SealAt(next, VoiceWithFrameOf(10, 11)); },
             DropReason::Malformed},
        };
        // Snapshots before each case, so each one is checked on its own changes.
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const ServerStatistics before = server_.Statistics();
            const SessionView session = *server_.Session(4);
            (c.fromStranger ? stranger_ : peer_).Send(Where(server_), c.datagram());
            // Waiting for the drop total to grow by exactly one means this datagram has been fully
            // handled before the comparisons.
            ASSERT_TRUE(server_.WaitUntil(
                [&](const ServerStatistics& s) { return s.DroppedTotal() == before.DroppedTotal() + 1; }, kPatience));
            const ServerStatistics after = server_.Statistics();
            EXPECT_EQ(after.Dropped(c.reason), before.Dropped(c.reason) + 1);
            EXPECT_EQ(after.received, before.received + 1);
            // Nothing went out, and no keepalive, voice or authentication was counted.
            EXPECT_EQ(after.link.sent, before.link.sent);
            EXPECT_EQ(after.keepalives, before.keepalives);
            EXPECT_EQ(after.voiceReceived, before.voiceReceived);
            EXPECT_EQ(after.authenticated + after.refused, before.authenticated + before.refused);
            // The endpoint and both sequences are unchanged, so no forgery rebound or advanced the
            // session.
            const SessionView now = *server_.Session(4);
            EXPECT_EQ(now.endpoint, session.endpoint);
            EXPECT_EQ(now.lastReceivedSequence, session.lastReceivedSequence);
            EXPECT_EQ(now.lastSentSequence, session.lastSentSequence);
        }
        // The peer still holds only the authentication result, and the stranger received nothing.
        EXPECT_EQ(peer_.Received().size(), 1u);
        EXPECT_TRUE(stranger_.Received().empty());

        // The session goes on from where it was.
        peer_.Send(Where(server_), client_.Seal(keepalive));
        ASSERT_TRUE(peer_.WaitForCount(2, kPatience));
        // Opens the reply with the session key as a client would. A failed open gives nullopt.
        const std::optional<Bytes> answer = OpenFromServer(client_.key, peer_.Received()[1]);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, voice::KeepaliveAnswer());
    }

    TEST_F(ForgedDatagrams, AWrongTokenIsAnsweredButBindsNothing)
    {
        voice::Token wrong = client_.token;
        // Inverting one byte makes the token wrong while the key stays right, so the request
        // opens.
        wrong[0] ^= 0xFF;
        stranger_.Send(Where(server_), client_.Seal(voice::AuthenticationRequest(wrong)));
        ASSERT_TRUE(stranger_.WaitForCount(1, kPatience));
        const std::optional<Bytes> answer = OpenFromServer(client_.key, stranger_.Received()[0]);
        ASSERT_TRUE(answer.has_value());
        // A refusal is two bytes: the Authentication type and a nonzero result.
        ASSERT_EQ(answer->size(), 2u);
        EXPECT_EQ((*answer)[0], static_cast<std::uint8_t>(voice::MessageType::Authentication));
        EXPECT_NE((*answer)[1], 0);
        // A refused request from elsewhere leaves the session bound to peer_.
        EXPECT_EQ(server_.Session(4)->endpoint, peer_.Endpoint());

        // The right token from there moves the session there.
        stranger_.Send(Where(server_), client_.Seal(voice::AuthenticationRequest(client_.token)));
        ASSERT_TRUE(stranger_.WaitForCount(2, kPatience));
        // A result of 0 means accepted.
        EXPECT_EQ(OpenFromServer(client_.key, stranger_.Received()[1]), voice::AuthenticationResult(0));
        // A correct token from a new endpoint moves the binding there.
        EXPECT_EQ(server_.Session(4)->endpoint, stranger_.Endpoint());
    }

    // ---- Test hooks --------------------------------------------------------

    TEST(VoiceServer, TestHooksSendWhatTheyAreToldToTheAuthenticatedEndpoint)
    {
        VoiceServer server({});
        VoiceBot bot(BotOptions(server, 20));
        ASSERT_EQ(bot.Authenticate(kPatience), std::uint8_t{0});
        server.IssueSession(21);
        const Bytes answer = voice::KeepaliveAnswer();

        // Every hook reports refusal with false: an unknown id, an unbound session, or a sequence
        // not above the last one used.
        EXPECT_FALSE(server.SendMessage(99, answer));       // no session
        EXPECT_FALSE(server.SendMessage(21, answer));       // not authenticated
        EXPECT_FALSE(server.SendMessageAt(20, 1, answer));  // sequence already used
        EXPECT_FALSE(server.SendRaw(21, answer));
        EXPECT_FALSE(server.ReplayLastDatagram(21));

        // Jumps the server's sequence from 1 to 10. The bot accepts it because it is higher than
        // the last one it saw.
        ASSERT_TRUE(server.SendMessageAt(20, 10, answer));
        ASSERT_TRUE(bot.WaitUntil([](const BotStatistics& s) { return s.keepaliveAnswers == 1; }, kPatience));
        EXPECT_EQ(bot.Statistics().lastReceivedSequence, 10u);

        // SendMessage continues at 11. Type 0x2A is malformed to the bot but still opens, so its
        // sequence is recorded.
        ASSERT_TRUE(server.SendMessage(20, Bytes{0x2A}));
        ASSERT_TRUE(bot.WaitUntil([](const BotStatistics& s) { return s.droppedMalformed == 1; }, kPatience));
        EXPECT_EQ(bot.Statistics().lastReceivedSequence, 11u);

        // Resends the exact datagram with sequence 11, which the bot drops as stale.
        ASSERT_TRUE(server.ReplayLastDatagram(20));
        ASSERT_TRUE(bot.WaitUntil([](const BotStatistics& s) { return s.droppedStale == 1; }, kPatience));

        // Raw bytes starting with the protocol magic that do not open. The bot drops them as
        // unauthentic and records no sequence.
        ASSERT_TRUE(server.SendRaw(20, Bytes{'V', 'L', 'M', 'V', 1, 2, 3}));
        ASSERT_TRUE(bot.WaitUntil([](const BotStatistics& s) { return s.droppedUnauthentic == 1; }, kPatience));

        // 1 is the authentication result and 11 appears twice because the replay opened. The raw
        // datagram is absent.
        EXPECT_EQ(bot.ArrivedSequences(), (std::vector<std::uint64_t>{1, 10, 11, 11}));
        // Neither the replay nor SendRaw used up a sequence.
        EXPECT_EQ(server.Session(20)->lastSentSequence, 11u);
    }

    // ---- Faults ------------------------------------------------------------

    // `count` keepalive answers sent to a bot through `faults`, in batches
    // the bot's socket buffer holds.
    struct FaultRun
    {
        // Sequences of the datagrams the bot received, in arrival order, and the link's fault
        // counters.
        std::vector<std::uint64_t> arrived;
        LinkCounters link;
    };

    // The seed makes the fault draws repeatable, so two runs with equal arguments should match.
    FaultRun RunThroughFaults(const Faults& faults, std::uint64_t seed, std::size_t count)
    {
        VoiceServer server({.seed = seed});
        VoiceBot::Options options = BotOptions(server, 1);
        // A 60 s idle keeps the bot from sending keepalives whose answers would mix into the
        // counts.
        options.keepaliveIdle = 60s;
        VoiceBot bot(options);
        EXPECT_EQ(bot.Authenticate(kPatience), std::uint8_t{0});
        // Faults are set after authentication, so the authentication result always arrives.
        server.SetFaults(faults);

        const Bytes answer = voice::KeepaliveAnswer();
        // Sending in batches of 100 keeps the bot's socket buffer from overflowing, which would
        // lose datagrams beyond the configured loss.
        constexpr std::size_t kBatch = 100;
        for (std::size_t done = 0; done < count;)
        {
            const std::size_t batch = std::min(kBatch, count - done);
            for (std::size_t i = 0; i < batch; ++i)
            {
                EXPECT_TRUE(server.SendMessage(1, answer));
            }
            done += batch;
            // One datagram went out before the faults: the authentication result.
            const auto allSent = [&](const ServerStatistics& s) {
                // For example, after a first batch of 100 with 25 lost and 3 duplicated, sent must
                // reach 1 + 100 - 25 + 3 = 79.
                return s.link.sent == 1 + done - s.link.lost + s.link.duplicated;
            };
            EXPECT_TRUE(server.WaitUntil(allSent, kPatience));
            const std::uint64_t sent = server.Statistics().link.sent;
            // The bot must have received all of them before the next batch starts.
            EXPECT_TRUE(bot.WaitUntil([&](const BotStatistics& s) { return s.received == sent; }, kPatience));
        }
        FaultRun run{bot.ArrivedSequences(), server.Statistics().link};
        // Drops the first arrival, the authentication result, so only faulted sequences remain.
        run.arrived.erase(run.arrived.begin()); // the authentication result
        return run;
    }

    TEST(VoiceServerFaults, LossDropsAboutItsShareAndTheSameSeedDropsTheSameDatagrams)
    {
        constexpr std::size_t kCount = 2000;
        const FaultRun run = RunThroughFaults({.loss = 0.25}, 42, kCount);
        // Expects 500 of 2000 lost. The bounds accept anything strictly between 400 and 600.
        EXPECT_GT(run.link.lost, kCount * 20 / 100);
        EXPECT_LT(run.link.lost, kCount * 30 / 100);
        EXPECT_EQ(run.arrived.size(), kCount - run.link.lost);
        // Loss alone never reorders.
        EXPECT_TRUE(std::is_sorted(run.arrived.begin(), run.arrived.end()));

        const FaultRun again = RunThroughFaults({.loss = 0.25}, 42, kCount);
        EXPECT_EQ(again.arrived, run.arrived);
        const FaultRun otherSeed = RunThroughFaults({.loss = 0.25}, 43, kCount);
        // A different seed must drop a different set.
        EXPECT_NE(otherSeed.arrived, run.arrived);
    }

    TEST(VoiceServerFaults, DuplicationSendsAboutItsShareTwice)
    {
        constexpr std::size_t kCount = 500;
        const FaultRun run = RunThroughFaults({.duplicate = 0.3}, 7, kCount);
        // Expects 150 of 500 duplicated, strictly between 100 and 200.
        EXPECT_GT(run.link.duplicated, kCount * 20 / 100);
        EXPECT_LT(run.link.duplicated, kCount * 40 / 100);
        ASSERT_EQ(run.arrived.size(), kCount + run.link.duplicated);
        std::map<std::uint64_t, int> copies;
        for (const std::uint64_t sequence : run.arrived)
        {
            ++copies[sequence];
        }
        // Every sequence arrived, none more than twice, and the doubles match the link's count.
        EXPECT_EQ(copies.size(), kCount);
        const auto twice = std::count_if(copies.begin(), copies.end(), [](const auto& c) { return c.second == 2; });
        EXPECT_EQ(static_cast<std::uint64_t>(twice), run.link.duplicated);
        EXPECT_TRUE(std::all_of(copies.begin(), copies.end(), [](const auto& c) { return c.second <= 2; }));
    }

    TEST(VoiceServerFaults, ReorderingSwapsADatagramWithTheNextOne)
    {
        constexpr std::size_t kCount = 500;
        const FaultRun run = RunThroughFaults({.reorder = 0.3}, 9, kCount);
        // Expects about 150 of 500 reordered, strictly between 100 and 200. Reordering neither
        // loses nor duplicates.
        EXPECT_GT(run.link.reordered, kCount * 20 / 100);
        EXPECT_LT(run.link.reordered, kCount * 40 / 100);
        ASSERT_EQ(run.arrived.size(), kCount);
        std::vector<std::uint64_t> sorted = run.arrived;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
        std::size_t swaps = 0;
        for (std::size_t i = 0; i + 1 < run.arrived.size(); ++i)
        {
            // Any descent between neighbours in arrival order is one swap.
            if (run.arrived[i] > run.arrived[i + 1])
            {
                // Only neighbours change places.
                EXPECT_EQ(run.arrived[i], run.arrived[i + 1] + 1) << "at " << i;
                ++swaps;
            }
        }
        // A datagram held back when nothing follows soon goes out alone.
        EXPECT_LE(swaps, run.link.reordered);
        EXPECT_GE(swaps, run.link.reordered / 2);
    }

    TEST(VoiceServerFaults, JitterDelaysAndShufflesDatagrams)
    {
        VoiceServer server({.seed = 5});
        VoiceBot::Options options = BotOptions(server, 1);
        options.keepaliveIdle = 60s;
        VoiceBot bot(options);
        ASSERT_EQ(bot.Authenticate(kPatience), std::uint8_t{0});
        // Each datagram is held for its own delay, so later sequences can overtake earlier ones.
        server.SetFaults({.jitterMs = 40});

        constexpr std::size_t kCount = 50;
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < kCount; ++i)
        {
            ASSERT_TRUE(server.SendMessage(1, voice::KeepaliveAnswer()));
        }
        // kCount + 1 includes the authentication result, which arrived before the jitter was set.
        ASSERT_TRUE(bot.WaitUntil([&](const BotStatistics& s) { return s.received == kCount + 1; }, kPatience));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // Fifty delays drawn from 0 to 40 ms: the longest is well above 20.
        EXPECT_GE(elapsed, 20ms);
        const std::vector<std::uint64_t> arrived = bot.ArrivedSequences();
        // The overtaking leaves the arrivals out of sequence order.
        EXPECT_FALSE(std::is_sorted(arrived.begin(), arrived.end()));
    }
}
