// The simulated SA:MP and its game server: what reaches SA:MP's own code and
// what SA:MP sends, in both builds. Where the system may rewrite the traffic
// (the join request, the parameter bits of a rebuilt RPC), SA:MP plays alone.
#include "Host/Public/Modules.h"
#include "Host/Public/SampfuncsDescriptors.h"
#include "Host/Sim/Scenario/Runner.h"
#include "Host/Sim/Scenario/Scenario.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Shared/Public/BitStream.h"
#include "Support/SimRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace
{
    using nlohmann::json;

    // The process with SA:MP in it and none of the system: what the fakes do
    // is seen exactly. A posted task stands in for the system asking the
    // process for the SAMPFUNCS plug-in and its console.
    host::sim::ClientGlue SampAlone()
    {
        // SA:MP alone: attaching the process loads only samp.dll, and detaching does nothing. This
        // is why every record seen in these tests comes from the fakes.
        host::sim::ClientGlue glue;
        glue.dll.processAttach = [] { host::modules::Load(u"samp.dll"); };
        glue.dll.processDetach = [](bool) {};
        // Both strings a posted task carries are ignored, so each post_task step records exactly
        // one probe.
        glue.postTask = [](const std::string&, const std::string&) {
            // The console field stays null when the export cannot be resolved. The first probe in
            // LoadedSampfuncsIsFound… shows this, taken before SAMPFUNCS.asi is loaded. Once the
            // export resolves, the field holds whatever it answers for the argument 0.
            const auto isConsoleOpened = sampfuncs::kIsConsoleOpened.Resolve();
            host::sim::trace::Record({{"type", "probe"},
                                      {"module", host::modules::GetHandle(sampfuncs::kModuleName) != 0},
                                      {"console", isConsoleOpened ? json(isConsoleOpened->Call(0u)) : json(nullptr)}});
        };
        return glue;
    }

    // Reads pairs of hex digits, so "c8010203" gives {0xc8, 0x01, 0x02, 0x03}. A lone last digit
    // is dropped, and std::stoul throws on a pair that is not hex.
    std::vector<std::uint8_t> FromHex(const std::string& hex)
    {
        std::vector<std::uint8_t> bytes;
        for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
        {
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(at, 2), nullptr, 16)));
        }
        return bytes;
    }

    // Exact JSON equality, so a record counts only if every field matches, "type" included.
    std::size_t CountEqual(const std::vector<json>& records, const json& expected)
    {
        return static_cast<std::size_t>(std::count(records.begin(), records.end(), expected));
    }

    // A text with a u8 length, as the join request carries them.
    std::string ReadShortText(BitStream& stream)
    {
        // If not even the length byte can be read, the text is empty. If fewer bytes than
        // announced follow, the test fails, but the text keeps the announced length.
        std::uint8_t length = 0;
        std::string text;
        if (stream.Read(length))
        {
            text.resize(length);
            EXPECT_TRUE(stream.ReadBytes(text.data(), length));
        }
        return text;
    }

    // Fields of the join request in the order ReadJoin takes them. The challenge response is read
    // between name and key but not kept. Tail is the 32 bits after the client version text, and
    // bitsLeft should be zero when nothing follows it.
    struct Join
    {
        std::int32_t version = 0;
        std::uint8_t mod = 0;
        std::string name;
        std::string key;
        std::string clientVersion;
        std::uint32_t tail = 0;
        std::size_t bitsLeft = 0;
    };

    Join ReadJoin(const json& sent)
    {
        BitStream stream(FromHex(sent["bytes"]));
        // Ends the stream at the recorded bit count, so BitsUnread measures against the bits sent
        // and not against the whole bytes of the hex.
        stream.SetWriteOffset(sent["bits"]);
        Join join;
        std::uint32_t challengeResponse = 0;
        // Version (32 bits) and mod (8 bits) come first; the name follows them.
        EXPECT_TRUE(stream.Read(join.version) && stream.Read(join.mod));
        join.name = ReadShortText(stream);
        EXPECT_TRUE(stream.Read(challengeResponse));
        join.key = ReadShortText(stream);
        join.clientVersion = ReadShortText(stream);
        EXPECT_TRUE(stream.Read(join.tail));
        join.bitsLeft = stream.BitsUnread();
        return join;
    }

    // The build goes into the scenario as samp_build. The client version is what that build writes
    // into its join request, and "0.3.7-R3-1" writes "0.3.7-R3".
    struct BuildCase
    {
        std::string build;
        std::string clientVersion;
    };

    class SampServer : public testing::TestWithParam<BuildCase>
    {
    protected:
        // The default command line carries the nickname, host and port joined by '@'. Tests that
        // need another form pass their own.
        json Scenario(json steps, std::string commandLine = "gta_sa.exe Player@127.0.0.1@7777@") const
        {
            return json{{"samp_build", GetParam().build}, {"command_line", commandLine}, {"steps", steps}};
        }
    };

    // Index 0 is the 0.3.7 build and is named R1; the other is named R3.
    INSTANTIATE_TEST_SUITE_P(Builds, SampServer,
                             testing::Values(BuildCase{"0.3.7", "0.3.7"}, BuildCase{"0.3.7-R3-1", "0.3.7-R3"}),
                             [](const auto& info) { return info.index == 0 ? "R1" : "R3"; });

    TEST_P(SampServer, CreatingTheNetGameSendsTheJoinRequestThroughSlot25)
    {
        // The "-n Tester" switch is where the name in the join request comes from.
        const SimRun run(Scenario(json::array({{{"net_game", true}}}), "gta_sa.exe -c -n Tester -h 127.0.0.1 -p 7777"),
                         SampAlone());
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<json> sent = run.Records("sent_rpc");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["id"], 25);
        // Priority 1, reliability 9 and channel 0 are the same values that the other sending tests
        // check for RPCs and packets.
        EXPECT_EQ(sent[0]["priority"], 1);
        EXPECT_EQ(sent[0]["reliability"], 9);
        EXPECT_EQ(sent[0]["channel"], 0);
        // Sent once SA:MP has published its net game.
        EXPECT_LT(run.IndexOfFirst("net_game"), run.IndexOfFirst("sent_rpc"));

        // Every field is read in order. bitsLeft of 0 proves that the tail 0x1234ABCD is the last
        // thing in the request.
        const Join join = ReadJoin(sent[0]);
        EXPECT_EQ(join.version, 4057);
        EXPECT_EQ(join.mod, 1);
        EXPECT_EQ(join.name, "Tester");
        // The key must be exactly 40 characters, all hex digits.
        EXPECT_EQ(join.key.size(), 40u);
        EXPECT_TRUE(std::all_of(join.key.begin(), join.key.end(), [](char c) { return std::isxdigit(c) != 0; }));
        EXPECT_EQ(join.clientVersion, GetParam().clientVersion);
        EXPECT_EQ(join.tail, 0x1234ABCDu);
        EXPECT_EQ(join.bitsLeft, 0u);
    }

    // Parameter bits below the byte count are cut, not rounded. For "a1b2c3" with 21 bits, the
    // last byte c3 (1100 0011) keeps its top 5 bits, 11000, and reaches SA:MP as c0. For "ff80"
    // with 9 bits, the one bit kept is the top bit of 80. With no params, 0 bits and no bytes
    // arrive, and the timestamp never shows in what SA:MP receives.
    TEST_P(SampServer, ServerRpcsReachSampWithTheirExactParameterBits)
    {
        const SimRun run(
            Scenario({{{"net_game", true}},
                      {{"server_rpc", {{"id", 93}, {"params", "a1b2c3"}, {"param_bits", 21}}}},
                      {{"server_rpc", {{"id", 93}, {"params", "ff80"}, {"param_bits", 9}, {"timestamp", 0x01020304}}}},
                      {{"server_rpc", {{"id", 93}}}}}),
            SampAlone());
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<json> received = run.Records("samp_rpc");
        const std::vector<json> expected = {
            {{"type", "samp_rpc"}, {"id", 93}, {"param_bits", 21}, {"bytes", "a1b2c0"}},
            {{"type", "samp_rpc"}, {"id", 93}, {"param_bits", 9}, {"bytes", "ff80"}},
            {{"type", "samp_rpc"}, {"id", 93}, {"param_bits", 0}, {"bytes", ""}},
        };
        EXPECT_EQ(received, expected);
    }

    TEST_P(SampServer, TheRpcHandlerReadsPacketsAsRakNetDoes)
    {
        // In each packet, 14 is packet 20, the RPC, and 5d is RPC id 93. That is why both records
        // carry id 93.
        const SimRun run(Scenario({{{"net_game", true}},
                                   // Says 16 parameter bits, holds 12: the 12 are taken.
                                   {{"server_rpc_packet", "145de10ab0"}},
                                   // Time-stamped: 40, the time, then 20.
                                   {{"server_rpc_packet", "28aabbccdd145df180"}},
                                   // No bit count: refused, nothing reaches SA:MP.
                                   {{"server_rpc_packet", "145d"}}}),
                         SampAlone());
        // The refused packet leaves no record, so only two are expected.
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<json> expected = {
            {{"type", "samp_rpc"}, {"id", 93}, {"param_bits", 12}, {"bytes", "ab00"}},
            {{"type", "samp_rpc"}, {"id", 93}, {"param_bits", 1}, {"bytes", "80"}},
        };
        EXPECT_EQ(run.Records("samp_rpc"), expected);
    }

    TEST_P(SampServer, PacketsGoOutThroughSlot6AndComeInThroughSlots8And9)
    {
        // No SampAlone here, so the whole system runs too. Counting matches instead of sizes lets
        // other traffic sit beside the checked packet.
        const SimRun run(
            Scenario({{{"net_game", true}}, {{"samp_send_packet", "c8010203"}}, {{"server_packet", "c9ff00"}}}));
        ASSERT_EQ(run.ExitCode(), 0);
        // 32 bits are the four bytes sent, with nothing cut.
        EXPECT_EQ(CountEqual(run.Records("sent_packet"), {{"type", "sent_packet"},
                                                          {"bytes", "c8010203"},
                                                          {"bits", 32},
                                                          {"priority", 1},
                                                          {"reliability", 9},
                                                          {"channel", 0}}),
                  1u);
        const json received{{"type", "samp_packet"}, {"id", 0xC9}, {"bytes", "c9ff00"}};
        const json freed{{"type", "packet_freed"}, {"id", 0xC9}, {"bytes", "c9ff00"}};
        // The trace order check below needs both records present, so these are hard assertions.
        ASSERT_EQ(CountEqual(run.Records("samp_packet"), received), 1u);
        ASSERT_EQ(CountEqual(run.Records("packet_freed"), freed), 1u);
        // Position of a record in the whole trace. The assertions above make sure find does not
        // return the end.
        const auto at = [&](const json& record) {
            return std::find(run.Result().trace.begin(), run.Result().trace.end(), record) - run.Result().trace.begin();
        };
        // SA:MP gets the packet before it is freed.
        EXPECT_LT(at(received), at(freed));
    }

    TEST_P(SampServer, SampRpcsGoOutThroughSlot25)
    {
        // Two parameter bytes go out as 16 bits.
        const SimRun run(Scenario({{{"net_game", true}}, {{"samp_send_rpc", {{"id", 50}, {"params", "0401"}}}}}),
                         SampAlone());
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<json> sent = run.Records("sent_rpc");
        // The join request goes out when the net game step runs. That makes SA:MP's own RPC the
        // second record.
        ASSERT_EQ(sent.size(), 2u); // the join request first
        EXPECT_EQ(sent[1], (json{{"type", "sent_rpc"},
                                 {"id", 50},
                                 {"bytes", "0401"},
                                 {"bits", 16},
                                 {"priority", 1},
                                 {"reliability", 9},
                                 {"channel", 0}}));
    }

    TEST_P(SampServer, NameTagsAreDrawnWithTheNameAndTheColourAlphaFirst)
    {
        // One name short enough for SA:MP's inline string, one on the heap;
        // names go through the ANSI code page.
        const SimRun run(Scenario({{{"net_game", true}},
                                   {{"players",
                                     {{"players",
                                       {{{"id", 7}, {"name", "Иван_Петров"}, {"colour", 0x11223344}},
                                        {{"id", 1003},
                                         {"name", "A_Rather_Long_Nickname"},
                                         {"score", 5},
                                         {"ping", 40},
                                         {"colour", 0xAABBCCDD}}}},
                                      {"local", {{"id", 2}, {"name", "Me"}}}}}},
                                   {{"draw_nametags", {1003, 7}}}}));
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<json> expected = {
            {{"type", "samp_draw_text"}, {"text", "A_Rather_Long_Nickname"}, {"colour", 0xDDAABBCC}},
            {{"type", "samp_draw_text"}, {"text", "Иван_Петров"}, {"colour", 0x44112233}},
        };
        EXPECT_EQ(run.Records("samp_draw_text"), expected);
    }

    TEST(SampServerAlone, TheJoinRequestCarriesPlayerWithoutANickname)
    {
        // No command line at all, so the join request falls back to the name "Player".
        const SimRun run(json{{"steps", json::array({{{"net_game", true}}})}}, SampAlone());
        const std::vector<json> sent = run.Records("sent_rpc");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(ReadJoin(sent[0]).name, "Player");
    }

    TEST(SampServerAlone, LoadedSampfuncsIsFoundAndItsExportAnswersTheConsoleFlag)
    {
        // The console flag stays null until the plug-in is loaded. After that it follows each
        // sampfuncs_console step.
        const SimRun run(json{{"steps",
                               {{{"post_task", "probe"}},
                                {{"load_module", "SAMPFUNCS.asi"}},
                                {{"post_task", "probe"}},
                                {{"sampfuncs_console", true}},
                                {{"post_task", "probe"}},
                                {{"sampfuncs_console", false}},
                                {{"post_task", "probe"}}}}},
                         SampAlone());
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<json> expected = {
            {{"type", "probe"}, {"module", false}, {"console", nullptr}},
            {{"type", "probe"}, {"module", true}, {"console", false}},
            {{"type", "probe"}, {"module", true}, {"console", true}},
            {{"type", "probe"}, {"module", true}, {"console", false}},
        };
        EXPECT_EQ(run.Records("probe"), expected);
        // Loading happens once, even though four probes ask for the module.
        EXPECT_EQ(run.Records("module_loaded").size(), 1u);
    }

    TEST(SampServerAlone, TheServerNeedsTheNetGame)
    {
        // Each step runs alone in its own simulation. It must end in one sim_error that points at
        // the net_game step.
        for (const json& step :
             {json{{"server_rpc", {{"id", 93}}}}, json{{"server_packet", "c9"}}, json{{"samp_send_packet", "c9"}},
              json{{"players", {{"local", {{"id", 1}, {"name", "a"}}}}}}})
        {
            const SimRun run(json{{"steps", json::array({step})}}, SampAlone());
            const std::vector<json> errors = run.Records("sim_error");
            ASSERT_EQ(errors.size(), 1u) << step.dump();
            EXPECT_NE(errors[0]["what"].get<std::string>().find(R"(a {"net_game": true} step creates it)"),
                      std::string::npos)
                << errors[0].dump();
        }
    }

    TEST(SampServerAlone, DrawingATagOfNoPlayerIsAnErrorOfTheScenario)
    {
        // Player 5 was never added, so drawing its tag is an error of the scenario and not a
        // failure of SA:MP.
        const SimRun run(json{{"steps", {{{"net_game", true}}, {{"draw_nametags", json::array({5})}}}}}, SampAlone());
        const std::vector<json> errors = run.Records("sim_error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0]["what"], "SA:MP has no remote player 5 to draw a name tag for");
    }

    struct BadStep
    {
        json step;
        std::string error;
    };

    // Every case is the only step of its scenario, so every error is prefixed "step 0". A case
    // that parses fails the test, and an exception that is not a runtime_error escapes and fails
    // it too.
    TEST(SampServerSteps, BadValuesAreRefusedBeforeTheRun)
    {
        // Some cases test limits. "abc" has an odd digit count and is refused, whereas FromHex
        // here would quietly drop the last digit. "ff" holds 8 bits, so 9 are refused. 0x80000000
        // is one above the largest 32-bit signed ping. 1004 is one above the highest player id.
        const std::vector<BadStep> cases = {
            {{{"server_rpc", 93}}, R"("server_rpc" is missing a field)"},
            {{{"server_rpc", {{"id", 256}}}}, R"("server_rpc" takes an "id" from 0 to 255)"},
            {{{"server_rpc", {{"id", 1}, {"params", "abc"}}}},
             R"("server_rpc" field "params" must be bytes as hex digits ("dd0102"))"},
            {{{"server_rpc", {{"id", 1}, {"params", "zz"}}}},
             R"("server_rpc" field "params" must be bytes as hex digits ("dd0102"))"},
            {{{"server_rpc", {{"id", 1}, {"params", "ff"}, {"param_bits", 9}}}},
             R"("server_rpc" takes "param_bits" from 0 to the 8 bits "params" holds)"},
            {{{"server_rpc", {{"id", 1}, {"timestamp", -1}}}},
             R"("server_rpc" field "timestamp" must be a number from 0 to 0xFFFFFFFF)"},
            {{{"server_rpc", {{"id", 1}, {"param", "ff"}}}}, R"("server_rpc" has the unknown field "param")"},
            {{{"server_rpc_packet", ""}}, R"("server_rpc_packet" takes one or more bytes as hex digits ("dd0102"))"},
            {{{"server_packet", 5}}, R"("server_packet" takes one or more bytes as hex digits ("dd0102"))"},
            {{{"samp_send_packet", "c8 01"}}, R"("samp_send_packet" takes one or more bytes as hex digits ("dd0102"))"},
            {{{"custom_packet", {{"sub", 300}}}}, R"("custom_packet" takes a "sub" from 0 to 255)"},
            {{{"custom_packet", {{"payload", "00"}}}}, R"("custom_packet" is missing a field)"},
            {{{"samp_send_rpc", {{"id", "25"}}}}, R"("samp_send_rpc" takes an "id" from 0 to 255)"},
            {{{"players", json::object()}}, R"("players" takes {"players": [...], "local": {...}})"},
            {{{"players", {{"players", {{{"id", 1004}, {"name", "a"}}}}}}},
             R"("players" takes an "id" from 0 to 1003)"},
            {{{"players", {{"local", {{"id", 1}}}}}}, R"("players" is missing a field)"},
            {{{"players", {{"local", {{"id", 1}, {"name", "a"}, {"color", 1}}}}}},
             R"("players" has the unknown field "color")"},
            {{{"players", {{"local", {{"id", 1}, {"name", "a"}, {"ping", 0x80000000}}}}}},
             R"("players" takes a "ping" that is a 32-bit signed number)"},
            {{{"players", {{"players", {{"id", 1}}}}}}, R"("players" field "players" must be a list of players)"},
            {{{"draw_nametags", {1, -1}}}, R"("draw_nametags" takes a list of player ids from 0 to 1003)"},
            {{{"draw_nametags", 1}}, R"("draw_nametags" takes a list of player ids from 0 to 1003)"},
            {{{"load_module", "samp.dll"}}, R"("load_module" takes "SAMPFUNCS.asi")"},
            {{{"sampfuncs_console", 1}}, R"("sampfuncs_console" takes true or false)"},
        };
        for (const BadStep& c : cases)
        {
            try
            {
                host::sim::ParseScenario(json{{"steps", json::array({c.step})}});
                ADD_FAILURE() << c.step.dump() << " was accepted";
            }
            catch (const std::runtime_error& error)
            {
                // The whole message must match, prefix included.
                EXPECT_EQ(error.what(), "bad scenario: step 0: " + c.error) << c.step.dump();
            }
        }
    }
}
