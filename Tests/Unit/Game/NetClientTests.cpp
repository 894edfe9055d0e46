/*
 * Drives `NetClient` through its packet entry points, using a `RecordingBrowser` page and
 * recording sinks in place of the real UI, server interface and voice chat. Incoming packets are
 * built with `BuildCustomPacket` and passed to `RouteIncomingPacket`. Its result tells whether the
 * packet goes on to the game (true) or is consumed here (false). The tests compare the resulting
 * page script calls, sink calls and log messages against expected lists. Outgoing join requests go
 * through `OnOutgoingRpc`, which rewrites the client version in place.
 */
#include "Client/Private/Game/SAMP/IncomingPacket.h"
#include "Client/Private/Game/SAMP/Messages/CustomPackets.h"
#include "Client/Private/Game/SAMP/Messages/Rpcs.h"
#include "Client/Private/Game/SAMP/NetClient.h"
#include "Client/Private/UI/CEFUI.h"
#include "Support/LogCapture.h"
#include "Support/RecordingBrowser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace samp::messages;

    // Records each call it receives as a string. The `hasBrowser` and `open` flags control the
    // preconditions `NetClient` checks before it forwards interface messages. Parameters are
    // recorded only as their bit count.
    class RecordingServerInterface : public IServerInterfaceSink
    {
    public:
        bool hasBrowser = true;
        bool open = false;
        std::vector<std::string> calls;

        bool HasBrowser() const override
        {
            return hasBrowser;
        }
        bool IsOpen() const override
        {
            return open;
        }
        void Open(const std::string& name, BitStream& parameters) override
        {
            calls.push_back("open " + name + " " + std::to_string(parameters.BitsWritten()));
        }
        void Event(const std::string& name, BitStream& parameters) override
        {
            calls.push_back("event " + name + " " + std::to_string(parameters.BitsWritten()));
        }
        void Close() override
        {
            calls.push_back("close");
        }
    };

    // Keeps every session, allowed flag and failure code in the order `NetClient` delivers them.
    class RecordingVoiceChat : public IVoiceChatSink
    {
    public:
        std::vector<Session> sessions;
        std::vector<bool> allowed;
        std::vector<std::uint8_t> failures;

        void StartSession(const Session& session) override
        {
            sessions.push_back(session);
        }
        void InitFailed(std::uint8_t code) override
        {
            failures.push_back(code);
        }
        void SetAllowed(bool value) override
        {
            allowed.push_back(value);
        }
    };

    class NetClientTest : public testing::Test
    {
    protected:
        // `CEFUI` is given the recording page before `NetClient` starts. `TakeCalls` and `Clear`
        // then throw away anything produced during setup, so each test sees only its own page
        // calls and log lines.
        void SetUp() override
        {
            Singleton<CEFUI>::Initialize();
            Singleton<CEFUI>::Get().SetBrowser(page_);
            Singleton<NetClient>::Initialize();
            page_->TakeCalls();
            log_.Clear();
        }

        void TearDown() override
        {
            // The sinks are locals of the test body and are gone once it returns. Both sink
            // pointers are cleared before the singletons are terminated.
            Net().SetServerInterfaceSink(nullptr);
            Net().SetVoiceChatSink(nullptr);
            Singleton<NetClient>::Terminate();
            Singleton<CEFUI>::Terminate();
        }

        static NetClient& Net()
        {
            return Singleton<NetClient>::Get();
        }

        // Packet 223 as it comes off the wire; answers whether SA:MP got it.
        template <typename Packet>
        bool Receive(const Packet& packet)
        {
            // The packet is serialised exactly as it would arrive, custom packet identifier
            // included. Routing it therefore also covers sub-identifier dispatch and parsing, not
            // just the handlers.
            const BitStream bytes = BuildCustomPacket(packet);
            return samp::traffic::RouteIncomingPacket(bytes.Bytes(), Net());
        }

        bool ReceiveRaw(std::vector<std::uint8_t> bytes)
        {
            return samp::traffic::RouteIncomingPacket(bytes, Net());
        }

        LogCapture log_;
        std::shared_ptr<RecordingBrowser> page_ = std::make_shared<RecordingBrowser>();
    };

    TEST_F(NetClientTest, HudPacketsReachThePageAndNeverSamp)
    {
        CoinsPacket coins;
        coins.coins = 1500;
        EXPECT_FALSE(Receive(coins));
        SatietyPacket satiety;
        satiety.satiety = 37;
        EXPECT_FALSE(Receive(satiety));
        // The page takes these balances as unsigned numbers.
        RubcPacket rubc;
        // The test expects -5 to reach the page as 4294967291, which is 2^32 - 5 read as an
        // unsigned 32-bit value.
        rubc.value = -5;
        EXPECT_FALSE(Receive(rubc));
        ConditionPacket condition;
        condition.disease = true;
        condition.fracture = true;
        EXPECT_FALSE(Receive(condition));
        VehicleStatePacket fuel;
        fuel.kind = static_cast<std::uint8_t>(VehicleStateKind::CarFuel);
        fuel.fuel = 80;
        EXPECT_FALSE(Receive(fuel));
        VehicleStatePacket locked;
        locked.kind = static_cast<std::uint8_t>(VehicleStateKind::CarLocked);
        locked.flag = true;
        EXPECT_FALSE(Receive(locked));

        // Each HUD packet gives exactly one call, in the order received. Every `Receive` above
        // returned false, so none of them went on to the game.
        const std::vector<std::string> expected = {
            "API.setPlayerCoins(1500)",    "API.setPlayerSatiety(37)",  "API.setPlayerRUBC(4294967291)",
            "API.setPlayerDisease(true)",  "API.setPlayerFracture(true)", "API.setPlayerCarFuel(80)",
            "API.setPlayerCarLocked(true)",
        };
        EXPECT_EQ(page_->TakeCalls(), expected);
    }

    TEST_F(NetClientTest, TwoSpeedometerMessagesGiveOneNotice)
    {
        VehicleStatePacket speedometer;
        speedometer.kind = static_cast<std::uint8_t>(VehicleStateKind::SpeedometerEnabled);
        speedometer.flag = false;
        Receive(speedometer);
        speedometer.flag = true;
        Receive(speedometer);

        const std::vector<std::string> calls = page_->TakeCalls();
        ASSERT_EQ(calls.size(), 2u);
        // Two packets give exactly two page calls. The first is an info notification whose last
        // argument is 3500. The second enables the speedometer. The packet with the flag set to
        // false sets nothing.
        EXPECT_EQ(calls[0].rfind(R"(API.addNotification("info",)", 0), 0u) << calls[0];
        EXPECT_NE(calls[0].find(",3500)"), std::string::npos) << calls[0];
        EXPECT_EQ(calls[1], "API.setSpeedometerEnabled(true)");
    }

    TEST_F(NetClientTest, NotificationsKeepTheirKindAndTexts)
    {
        NotificationPacket notification;
        notification.kind = 1;
        notification.title = "Title";
        notification.body = "\xCF\xF0\xE8\xE2\xE5\xF2"; // "Привет" in the ANSI code page
        notification.durationMs = 2500;
        Receive(notification);
        // Kind 7 and a negative duration test the fallbacks. The expected output shows kind 7
        // shown as "info" and the -1 duration sent as 0.
        notification.kind = 7;
        notification.durationMs = -1;
        Receive(notification);

        const std::vector<std::string> expected = {
            R"(API.addNotification("error","Title","\u{41F}\u{440}\u{438}\u{432}\u{435}\u{442}",2500))",
            R"(API.addNotification("info","Title","\u{41F}\u{440}\u{438}\u{432}\u{435}\u{442}",0))",
        };
        EXPECT_EQ(page_->TakeCalls(), expected);
    }

    TEST_F(NetClientTest, ShortAndUnknownPacketsAreConsumedWithoutEffect)
    {
        const std::vector<std::vector<std::uint8_t>> packets = {
            {223},                   // no sub-identifier
            {223, 4, 0x01, 0x02},   // coins cut short
            {223, 9, 0, 5, 'a'},    // a notification whose title is cut short
            {223, 2, 3, 0x50},      // fuel cut short
            {223, 2, 9},            // an unknown kind
            {223, 14, 1, 0xAA},     // voice credentials cut short
            {223, 14, 9},           // an unknown voice kind
            {223, 0, 0x01, 0x02, 0x80},
            {223, 200, 1, 2, 3},    // an unknown sub-identifier
        };
        for (const auto& packet : packets)
        {
            // Every truncated or unknown custom packet returns false. It is consumed and not
            // passed on to the game, even though nothing acts on it.
            EXPECT_FALSE(ReceiveRaw(packet));
        }
        EXPECT_TRUE(page_->TakeCalls().empty());
        // Bad input must not produce page calls or log lines.
        EXPECT_TRUE(log_.Messages().empty());
        // Other packets go on to SA:MP.
        EXPECT_TRUE(ReceiveRaw({34, 1, 2, 3}));
    }

    TEST_F(NetClientTest, ServerInterfaceMessagesNeedABrowserAndAnOpenInterface)
    {
        RecordingServerInterface sink;
        Net().SetServerInterfaceSink(&sink);
        InterfaceOpenPacket open;
        open.name = "shop";
        open.parameters.Write<std::uint8_t>(3);
        InterfaceEventPacket event;
        event.name = "buy";

        // With no browser, even an open message is dropped.
        sink.hasBrowser = false;
        Receive(open);
        EXPECT_TRUE(sink.calls.empty());

        sink.hasBrowser = true;
        Receive(event);
        Receive(InterfaceClosePacket{});
        // With a browser but an interface that reports itself closed, events and close messages
        // are dropped too.
        EXPECT_TRUE(sink.calls.empty()) << "no interface is open";

        // This open is forwarded because a browser is present. It records 8 bits, the single
        // `uint8_t` written into its parameters. Once `open` is true, the event with empty
        // parameters (0 bits) and the close also go through.
        Receive(open);
        sink.open = true;
        Receive(event);
        Receive(InterfaceClosePacket{});
        const std::vector<std::string> expected = {"open shop 8", "event buy 0", "close"};
        EXPECT_EQ(sink.calls, expected);
    }

    TEST_F(NetClientTest, VoiceControlReachesVoiceChat)
    {
        RecordingVoiceChat voice;
        Net().SetVoiceChatSink(&voice);

        VoiceControlPacket start;
        start.kind = static_cast<std::uint8_t>(VoiceControlKind::Start);
        start.credentialA.fill(0xA5);
        start.credentialB.fill(0x5A);
        start.address = "127.0.0.1";
        start.port = 7777;
        Receive(start);
        VoiceControlPacket allowed;
        allowed.kind = static_cast<std::uint8_t>(VoiceControlKind::Allowed);
        allowed.allowed = 1;
        Receive(allowed);
        VoiceControlPacket failed;
        failed.kind = static_cast<std::uint8_t>(VoiceControlKind::InitFailed);
        failed.code = 3;
        Receive(failed);

        // Each control kind reaches exactly one sink method once. The credentials, address and
        // port arrive unchanged, and `allowed = 1` arrives as `true`.
        ASSERT_EQ(voice.sessions.size(), 1u);
        EXPECT_EQ(voice.sessions[0].credentialA, start.credentialA);
        EXPECT_EQ(voice.sessions[0].credentialB, start.credentialB);
        EXPECT_EQ(voice.sessions[0].address, "127.0.0.1");
        EXPECT_EQ(voice.sessions[0].port, 7777);
        EXPECT_EQ(voice.allowed, std::vector<bool>{true});
        EXPECT_EQ(voice.failures, std::vector<std::uint8_t>{3});
    }

    TEST_F(NetClientTest, JoinRequestCarriesTheClientVersion)
    {
        // This covers a bare version, a suffixed version and an empty version. Whatever version
        // the request carried, the test expects the sent request to carry the same fixed version
        // string.
        for (const std::string sampVersion : {"0.3.7", "0.3.7-R3", ""})
        {
            ClientJoin join;
            join.version = 4057;
            join.mod = 1;
            join.name = "Ivan_Petrov";
            join.challengeResponse = 0x12345678;
            join.key = "0123456789ABCDEF0123456789ABCDEF01234567";
            join.clientVersion = sampVersion;
            join.trailing = {0xDE, 0xAD, 0xBE, 0xEF};
            BitStream stream;
            join.Write(stream);

            // The test expects true for a ClientJoin RPC. The stream is then read back from offset
            // 0, and must still parse with name and trailing bytes unchanged and no bits left
            // over.
            EXPECT_TRUE(Net().OnOutgoingRpc(static_cast<std::uint32_t>(RpcId::ClientJoin), stream));
            stream.SetReadOffset(0);
            ClientJoin sent;
            ASSERT_TRUE(sent.Read(stream));
            EXPECT_EQ(sent.clientVersion, "VLM-1.0.0");
            EXPECT_EQ(sent.trailing, join.trailing);
            EXPECT_EQ(sent.name, join.name);
            EXPECT_EQ(stream.BitsUnread(), 0u);
        }
    }
}
