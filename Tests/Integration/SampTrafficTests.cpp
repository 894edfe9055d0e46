// The client on the way of SA:MP's traffic, played against the simulated
// game server: what SA:MP finally receives, what goes out on the wire, and
// what reaches the page.
#include "Client/Private/Client.h"
#include "Client/Private/Game/SAMP/Messages/CustomPackets.h"
#include "Client/Private/Game/SAMP/Messages/Rpcs.h"
#include "Client/Private/Game/SAMP/NetClient.h"
#include "Host/Sim/App/ClientGlue.h"
#include "Support/PageCalls.h"
#include "Support/SimRun.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace
{
    using nlohmann::json;
    using namespace samp::messages;

    // The builds both suites below run on, named R1 and R3 where the suite is instantiated.
    const std::vector<std::string> kBuilds = {"0.3.7", "0.3.7-R3-1"};

    // Lower-case pairs of digits for each byte the stream holds. Records are passed through Lower
    // before being compared with it, so the case the simulator writes does not matter.
    std::string Hex(const BitStream& stream)
    {
        std::string hex;
        for (const std::uint8_t byte : stream.Bytes())
        {
            hex += fmt::format("{:02x}", byte);
        }
        return hex;
    }

    std::string Lower(std::string text)
    {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    // Whole bytes only. A caller that needs the exact bit length sets the write offset afterwards,
    // as JoinRequestCarriesTheClientVersion does.
    BitStream FromHex(const std::string& hex)
    {
        BitStream stream;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        {
            stream.Write(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        }
        return stream;
    }

    json Scenario(const std::string& build, json steps)
    {
        // The page first, so that the client's calls reach it.
        json all = json::array({WaitForMainPage()});
        for (json& step : steps)
        {
            all.push_back(std::move(step));
        }
        return json{{"samp_build", build}, {"steps", std::move(all)}};
    }

    json ServerRpc(int id, const BitStream& parameters)
    {
        // BitsWritten keeps a stream that ends inside a byte at its exact length, not at the
        // padded one.
        return {{"server_rpc", {{"id", id}, {"params", Hex(parameters)}, {"param_bits", parameters.BitsWritten()}}}};
    }

    template <typename Packet>
    json Custom(const Packet& packet)
    {
        BitStream payload;
        packet.Write(payload);
        // The sub comes from the packet type, so a test only fills its fields.
        return {{"custom_packet", {{"sub", static_cast<int>(Packet::kSub)}, {"payload", Hex(payload)}}}};
    }

    std::vector<std::string> PageCalls(const SimRun& run)
    {
        return MainPageCalls(run);
    }

    bool Called(const SimRun& run, const std::string& call)
    {
        const auto calls = PageCalls(run);
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    std::vector<json> SampRpcs(const SimRun& run, int id)
    {
        // Keeps the records of one RPC id in the order SA:MP received them.
        std::vector<json> found;
        for (const json& record : run.Records("samp_rpc"))
        {
            if (record["id"] == id)
            {
                found.push_back(record);
            }
        }
        return found;
    }

    // Id 7 and white letters are fixed, so the draws built here differ only in position and text.
    ShowTextDraw TextDraw(float x, float y, const std::string& text)
    {
        ShowTextDraw draw;
        draw.textDrawId = 7;
        draw.letterColour = 0xFFFFFFFF;
        draw.x = x;
        draw.y = y;
        draw.text = text;
        return draw;
    }

    class SampTraffic : public testing::TestWithParam<std::string>
    {
    };

    TEST_P(SampTraffic, RpcsReachSampRebuiltAroundWhatTheClientLeft)
    {
        // 32 + 32 + 24 + 1 = 89 bits. The cut last byte shows whether the rebuilt RPC keeps bit
        // lengths that are not whole bytes.
        BitStream untouched;
        untouched.Write<std::uint32_t>(0xFFAA00FF);
        untouched.Write<std::uint32_t>(3);
        untouched.WriteBytes("abc", 3);
        untouched.WriteBit(true); // ends inside a byte

        BitStream logo;
        TextDraw(560, 10, "LD_BEAT:chit").Write(logo);
        // A copy of the logo's bits into which OverwritePosition writes x = 999. It is what SA:MP
        // should receive in place of the logo at x = 560.
        BitStream moved = logo;
        ShowTextDraw hidden = TextDraw(999, 10, "LD_BEAT:chit");
        hidden.OverwritePosition(moved);
        BitStream left;
        // At x = 540 the same sprite is left as it came.
        TextDraw(540, 10, "LD_BEAT:chit").Write(left);

        json steps = {{{"net_game", true}},
                      {{"server_rpc",
                        {{"id", 93},
                         {"params", Hex(untouched)},
                         {"param_bits", untouched.BitsWritten()},
                         {"timestamp", 123456}}}},
                      ServerRpc(134, logo),
                      ServerRpc(134, left),
                      ServerRpc(20, BitStream())};
        const SimRun run(Scenario(GetParam(), steps));

        const auto messages = SampRpcs(run, 93);
        ASSERT_EQ(messages.size(), 1u);
        // Same bit count and same bytes, so the time stamp and the trailing single bit leave the
        // parameters untouched.
        EXPECT_EQ(messages[0]["param_bits"], untouched.BitsWritten());
        EXPECT_EQ(Lower(messages[0]["bytes"]), Hex(untouched));

        // The logo is moved off the screen, in place: only x differs.
        const auto draws = SampRpcs(run, 134);
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(Lower(draws[0]["bytes"]), Hex(moved));
        // Moving in place keeps the bit length of the original draw.
        EXPECT_EQ(draws[0]["param_bits"], logo.BitsWritten());
        EXPECT_EQ(Lower(draws[1]["bytes"]), Hex(left));

        // No parameters at all: rebuilt, not warned about.
        const auto resets = SampRpcs(run, 20);
        ASSERT_EQ(resets.size(), 1u);
        EXPECT_EQ(resets[0]["param_bits"], 0);
        // RPC 20 with no parameters still reaches the page as money 0.
        EXPECT_TRUE(Called(run, "API.setPlayerMoney(0)"));
        for (const std::string& line : run.LogTexts())
        {
            EXPECT_EQ(line.find("BitStream is empty"), std::string::npos) << line;
        }
    }

    TEST_P(SampTraffic, RpcWhoseParametersAreMissingIsWarnedAboutAndPassedOnAsItCame)
    {
        // Packet 20, the RPC, a length of 8 bits (1111 1000), and nothing after it.
        const SimRun run(Scenario(GetParam(), {{{"net_game", true}},
                                               {{"server_rpc_packet", "1412" "f8"}},
                                               {{"server_rpc_packet", "14c8" "f8"}}}));
        EXPECT_TRUE(run.HasLog("BitStream is empty after emitting samp RPC RPC_ScrGivePlayerMoney"));
        EXPECT_TRUE(run.HasLog("BitStream is empty after emitting samp RPC (SampRPC)200"));
        // RPC 18 still reaches SA:MP, but the page gets no money update from it.
        EXPECT_EQ(SampRpcs(run, 18).size(), 1u);
        EXPECT_FALSE(Called(run, "API.setPlayerMoney(0)"));
    }

    TEST_P(SampTraffic, CustomPacketsNeverReachSampAndAreFreed)
    {
        CoinsPacket coins;
        coins.coins = 1500;
        // The first two steps are custom packets: one the client knows and one with an unknown sub
        // 250.
        const SimRun run(Scenario(GetParam(), {{{"net_game", true}},
                                               Custom(coins),
                                               {{"custom_packet", {{"sub", 250}, {"payload", "0102"}}}},
                                               {{"server_packet", "2201"}}}));
        EXPECT_TRUE(Called(run, "API.setPlayerCoins(1500)"));
        const auto received = run.Records("samp_packet");
        // Both custom packets are kept from SA:MP. Only the 0x22 packet reaches it.
        ASSERT_EQ(received.size(), 1u) << "only the packet that is not 223";
        EXPECT_EQ(received[0]["id"], 0x22);
        const auto freed = run.Records("packet_freed");
        // All three packets are freed. The two custom ones come first, each as packet 223.
        ASSERT_EQ(freed.size(), 3u);
        EXPECT_EQ(freed[0]["id"], 223);
        EXPECT_EQ(freed[1]["id"], 223);
    }

    TEST_P(SampTraffic, JoinRequestCarriesTheClientVersion)
    {
        const SimRun run(Scenario(GetParam(), {{{"net_game", true}}}));
        std::vector<json> joins;
        for (const json& record : run.Records("sent_rpc"))
        {
            if (record["id"] == 25)
            {
                joins.push_back(record);
            }
        }
        ASSERT_EQ(joins.size(), 1u);
        // FromHex writes whole bytes, so the recorded bit count is set as the end before reading.
        BitStream stream = FromHex(joins[0]["bytes"]);
        stream.SetWriteOffset(joins[0]["bits"].get<std::size_t>());
        ClientJoin join;
        ASSERT_TRUE(join.Read(stream));
        // The client replaces the version text SA:MP wrote, for either build, but keeps SA:MP's
        // version number.
        EXPECT_EQ(join.clientVersion, "VLM-1.0.0");
        EXPECT_EQ(join.version, 4057);
        // SA:MP's 32 bits after its own version text (0x1234ABCD) survive.
        EXPECT_EQ(join.trailing, (std::array<std::uint8_t, 4>{0xCD, 0xAB, 0x34, 0x12}));
        EXPECT_EQ(stream.BitsUnread(), 0u);
    }

    TEST_P(SampTraffic, MarkedPlayersTagsAreDrawnWithThePrefix)
    {
        // RPC 32 adds a player and carries the optional marker. RPC 138 below removes him.
        auto addPlayer = [](int id, std::optional<std::uint8_t> marker) {
            WorldPlayerAdd player;
            player.playerId = static_cast<std::uint16_t>(id);
            player.marker = marker;
            BitStream parameters;
            player.Write(parameters);
            return ServerRpc(32, parameters);
        };
        auto leaves = [](int id) {
            ServerQuit quit;
            quit.playerId = static_cast<std::uint16_t>(id);
            BitStream parameters;
            quit.Write(parameters);
            return ServerRpc(138, parameters);
        };
        const json players = {{"players",
                               {{"players",
                                 {{{"id", 3}, {"name", "Ivan_Petrov"}, {"score", 1}, {"ping", 30}, {"colour", 0x11AA33FF}},
                                {{"id", 5}, {"name", "Oleg"}, {"score", 2}, {"ping", 40}, {"colour", 0x445566FF}}}},
                                {"local", {{"id", 0}, {"name", "Me"}}}}}};
        // Here markers 1 and 2 give the prefix, while 0 and no marker draw the plain name. The
        // braces hold the player's colour without its last byte: 0x11AA33FF gives 11AA33.
        const SimRun run(Scenario(GetParam(), {{{"net_game", true}},
                                               players,
                                               addPlayer(3, 1),
                                               addPlayer(5, std::nullopt),
                                               {{"draw_nametags", {3, 5}}},
                                               addPlayer(3, 0),
                                               addPlayer(5, 2),
                                               {{"draw_nametags", {3, 5}}},
                                               leaves(5),
                                               {{"draw_nametags", {5}}}}));
        const auto texts = run.Records("samp_draw_text");
        ASSERT_EQ(texts.size(), 5u);
        EXPECT_EQ(texts[0]["text"], "[L] {11AA33}Ivan_Petrov");
        // A prefixed tag is drawn in 0xFFFFD700 in place of the player's own colour.
        EXPECT_EQ(texts[0]["colour"], 0xFFFFD700u);
        EXPECT_EQ(texts[1]["text"], "Oleg");
        EXPECT_EQ(texts[2]["text"], "Ivan_Petrov");
        EXPECT_EQ(texts[3]["text"], "[L] {445566}Oleg");
        EXPECT_EQ(texts[3]["colour"], 0xFFFFD700u);
        // Leaving the server does not unmark him.
        EXPECT_EQ(texts[4]["text"], "[L] {445566}Oleg");
    }

    INSTANTIATE_TEST_SUITE_P(Builds, SampTraffic, testing::ValuesIn(kBuilds),
                             [](const testing::TestParamInfo<std::string>& info) {
                                 return info.param == "0.3.7" ? std::string("R1") : std::string("R3");
                             });

    TEST(SampTrafficScenario, HudValuesFromTheServerReachThePage)
    {
        BitStream money;
        // RPC 18 adds to the money held: 100, then -30, makes 70.
        money.Write<std::int32_t>(100);
        BitStream spend;
        spend.Write<std::int32_t>(-30);
        BitStream wanted;
        wanted.Write<std::uint8_t>(4);
        InitGame game;
        game.playerId = 42;
        BitStream init;
        game.Write(init);
        // The same vehicle state is sent twice. The page must get exactly one notification from
        // them.
        VehicleStatePacket speedometer;
        speedometer.kind = 0;
        speedometer.flag = true;

        const SimRun run(Scenario("0.3.7", {{{"net_game", true}},
                                            ServerRpc(18, money),
                                            ServerRpc(18, spend),
                                            ServerRpc(133, wanted),
                                            ServerRpc(139, init),
                                            Custom(speedometer),
                                            Custom(speedometer)}));
        EXPECT_TRUE(Called(run, "API.setPlayerMoney(100)"));
        EXPECT_TRUE(Called(run, "API.setPlayerMoney(70)"));
        EXPECT_TRUE(Called(run, "API.setPlayerWantedLevel(4)"));
        EXPECT_TRUE(Called(run, "API.setPlayerId(42)"));
        const auto calls = PageCalls(run);
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [](const std::string& call) { return call.starts_with("API.addNotification("); }),
                  1);
    }

    TEST(SampTrafficScenario, ClientPacketsGoOutThroughSlotSixOnlyWithANetGame)
    {
        // A task stands in for a server interface and sends what it sends;
        // voice chat asks for its session on its own once the net game exists.
        host::sim::ClientGlue glue = host::sim::MakeClientGlue();
        glue.postTask = [](const std::string&, const std::string&) {
            Singleton<Client>::Get().RunInGameThread([] {
                NetClient& net = Singleton<NetClient>::Get();
                BitStream parameters;
                parameters.Write<std::uint8_t>(3);
                parameters.WriteBit(true);
                net.SendServerInterfaceEvent("buy", parameters);
                net.SendServerInterfaceClosed();
            });
        };
        const SimRun run(json{{"steps",
                               {{{"post_task", "before"}},
                                {{"frames", 1}},
                                {{"net_game", true}},
                                {{"post_task", "after"}},
                                {{"frames", 1}}}}},
                         glue);
        const auto sent = run.Records("sent_packet");
        // The "before" task's sends are lost. The three come from the "after" task and voice chat.
        ASSERT_EQ(sent.size(), 3u) << "nothing goes out before the net game exists";
        std::map<std::string, json> byBytes;
        for (const json& packet : sent)
        {
            EXPECT_EQ(packet["priority"], 1);
            EXPECT_EQ(packet["reliability"], 9);
            EXPECT_EQ(packet["channel"], 0);
            // Keyed by bytes, because the order of the three packets is not fixed.
            byBytes[Lower(packet["bytes"])] = packet;
        }
        ASSERT_TRUE(byBytes.contains("df0c036275790380"));
        // After the two leading bytes come the length 3, the three bytes of "buy", the byte 3 and
        // the one set bit, padded in the hex to 80. That gives 57 bits.
        EXPECT_EQ(byBytes["df0c036275790380"]["bits"], 8 + 8 + 8 + 24 + 8 + 1);
        EXPECT_TRUE(byBytes.contains("df0d"));
        EXPECT_TRUE(byBytes.contains("df0e")) << "voice chat's session request";
    }

    TEST(SampTrafficScenario, ABurstOfJoinsIsPushedOnce)
    {
        // Twenty frames first. The joins that follow come one after another without frames between
        // them.
        json steps = {{{"net_game", true}}, {{"frames", 20}}};
        for (int i = 0; i < 30; ++i)
        {
            steps.push_back(ServerRpc(137, BitStream()));
        }
        steps.push_back(ServerRpc(138, BitStream())); // a decrease goes at once
        steps.push_back(ServerRpc(137, BitStream())); // a rise within 200 ms waits
        steps.push_back({{"frames", 13}});
        // 13 frames of 16 ms each make the 208 ms.
        steps.push_back(ServerRpc(137, BitStream())); // 208 ms later it goes
        const SimRun run(Scenario("0.3.7", steps));

        std::vector<std::string> counts;
        for (const std::string& call : PageCalls(run))
        {
            if (call.starts_with("API.setPlayersCount("))
            {
                counts.push_back(call);
            }
        }
        // The first join is pushed at once and the 29 others within the burst wait. The leave then
        // pushes 29 at once, replacing the waiting 30. The held rise to 30 and the late join end
        // in a single 31.
        const std::vector<std::string> expected = {"API.setPlayersCount(0)", "API.setPlayersCount(1)",
                                                   "API.setPlayersCount(29)", "API.setPlayersCount(31)"};
        EXPECT_EQ(counts, expected);
    }

    TEST(SampfuncsScenario, LatePluginIsFoundOnTheNextFrameAndItsConsoleHoldsTheHotkeys)
    {
        // 66 is the virtual key code of B.
        constexpr int kB = 66;
        const SimRun run(json{{"steps",
                               {{{"frames", 2}},
                                {{"load_module", "SAMPFUNCS.asi"}},
                                {{"sampfuncs_console", true}},
                                {{"key", kB}},
                                {{"frames", 3}},
                                {{"key", kB}},
                                {{"sampfuncs_console", false}},
                                {{"key", kB}}}}});
        const auto logs = run.LogTexts();
        // The plug-in is found on one frame only and logged once, despite further frames.
        EXPECT_EQ(std::count(logs.begin(), logs.end(), "SAMPFUNCS is present"), 1);
        std::vector<std::string> commands;
        for (const json& record : run.Records("samp_command"))
        {
            commands.push_back(record["text"]);
        }
        // The first key comes before any frame noticed the plug-in.
        EXPECT_EQ(commands, (std::vector<std::string>{"/battlepass", "/battlepass"}));
    }
}
