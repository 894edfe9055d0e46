// The simulated process's side of the chat and its input: the keyboard layout,
// what typing and the mouse send to SA:MP's window procedure, SA:MP's
// configuration file, and the scenario keys and steps that set them up.
#include "Client/Private/Client.h"
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Host/Public/Input.h"
#include "Host/Sim/App/ClientGlue.h"
#include "Host/Sim/Scenario/Scenario.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/GameMemory.h"
#include "Support/SimRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using nlohmann::json;

    // What the tests pass to the chat object's slot 16, to tell their calls
    // from the client's.
    constexpr std::int32_t kPrepareArgument = 7;

    // Glue whose posted tasks run one of the checks below on the game thread
    // and write what they saw into the trace.
    host::sim::ClientGlue CheckingGlue()
    {
        // Starts from the full client's glue and swaps only postTask. The task's second argument
        // is ignored, and a task name that no branch knows does nothing.
        host::sim::ClientGlue glue = host::sim::MakeClientGlue();
        glue.postTask = [](const std::string& task, const std::string&) {
            // Each task is queued to the game thread, where SA:MP's functions are called. Every
            // test follows a post_task with a frame step.
            Singleton<Client>::Get().RunInGameThread([task] {
                if (task == "layout")
                {
                    host::sim::trace::Record({{"type", "layout_seen"}, {"layout", host::input::KeyboardLayout()}});
                }
                else if (task == "config")
                {
                    // SA:MP's config object, passed as the first argument to both read and write.
                    const GameAddress config = SAMP::ReadGlobal(samp::globals::kConfigFile);
                    const auto read = [config](const char* name) {
                        // The name is copied into game memory and lives only until the lambda
                        // returns.
                        const host::sim::GameBytes text{std::string_view(name)};
                        return SAMP::Resolve(samp::functions::kConfigReadInt).Call(config, text.Address());
                    };
                    const auto write = [config](const char* name, std::int32_t value) {
                        const host::sim::GameBytes text{std::string_view(name)};
                        // The trailing 0 goes to SA:MP's write as its last argument, unchanged.
                        return SAMP::Resolve(samp::functions::kConfigWriteInt).Call(config, text.Address(), value, 0);
                    };
                    const auto fontSize = [] { return SAMP::Resolve(samp::functions::kChatFontSize).Call(); };
                    const auto fontSizeCommand = [](const char* argument) {
                        const host::sim::GameBytes text{std::string_view(argument)};
                        SAMP::Resolve(samp::functions::kChatFontSizeCommand).Call(text.Address());
                    };
                    json seen = json::object();
                    // The call order matters, because the expected values follow it: "custom"
                    // reads -7 before the write of 12, and 12 after it.
                    seen["custom"] = read("custom");
                    seen["missing"] = read("missing");
                    seen["pagesize"] = read("pagesize");
                    seen["written"] = write("custom", 12);
                    seen["custom_after"] = read("custom");
                    seen["font_size"] = fontSize();
                    // Surrounding spaces are accepted. Since the size is 20 + 2 × value, -3 gives
                    // 14 and "+5" gives 30.
                    fontSizeCommand(" -3 ");
                    seen["font_size_small"] = fontSize();
                    fontSizeCommand("+5");
                    seen["font_size_large"] = fontSize();
                    // These are out of -3..5, carry trailing junk, are empty, are not numbers, or
                    // have two signs; each is refused, and the size stays at 30.
                    for (const char* refused : {"6", "-4", "2x", "", "abc", "+-1", "- 1"})
                    {
                        fontSizeCommand(refused);
                    }
                    seen["font_size_kept"] = fontSize();
                    // The timestamp command turns the setting on, then off.
                    SAMP::Resolve(samp::functions::kChatTimestampCommand).Call(0u);
                    seen["timestamp_on"] = read("timestamp");
                    // The same call a second time switches the setting back, so the two reads give
                    // 1 and then 0.
                    SAMP::Resolve(samp::functions::kChatTimestampCommand).Call(0u);
                    seen["timestamp_off"] = read("timestamp");
                    host::sim::trace::Record({{"type", "config_seen"}, {"seen", seen}});
                }
                else if (task == "chat window")
                {
                    // When the chat window pointer is null, the reads and the prepare call are
                    // skipped, and only "window": false is recorded.
                    const GameAddress window = SAMP::ReadGlobal(samp::globals::kChatWindow);
                    json seen = {{"window", window != 0}};
                    if (window != 0)
                    {
                        seen["mode"] = SAMP::Resolve(samp::members::kChatWindowMode).Read(window);
                        const GameAddress object = SAMP::Resolve(samp::members::kChatWindowObject).Read(window);
                        // Calls the object's prepare slot with kPrepareArgument, so these calls
                        // can be counted apart from the client's own.
                        samp::chat_object_slots::kPrepare.Call(object, kPrepareArgument);
                    }
                    host::sim::trace::Record({{"type", "chat_window_seen"}, {"seen", seen}});
                }
            });
        };
        return glue;
    }

    // A scenario that ScenarioError must reject, and the exact message it must give.
    struct BadKey
    {
        json scenario;
        std::string error;
    };

    TEST(SimulatedSampInput, ScenarioKeysAreCheckedBeforeTheRun)
    {
        // The cases: a layout below 0, one past the 32-bit range, and one given as a string;
        // samp_config that is not an object; and config entries that are a fraction, 0x80000000
        // (one past int32 max), a boolean, or have an empty name.
        const std::vector<BadKey> cases = {
            {{{"keyboard_layout", -1}}, R"(bad scenario: "keyboard_layout" must be a number from 0 to 0xFFFFFFFF)"},
            {{{"keyboard_layout", 0x100000000}},
             R"(bad scenario: "keyboard_layout" must be a number from 0 to 0xFFFFFFFF)"},
            {{{"keyboard_layout", "0x04190419"}},
             R"(bad scenario: "keyboard_layout" must be a number from 0 to 0xFFFFFFFF)"},
            {{{"samp_config", json::array({1})}},
             R"(bad scenario: "samp_config" must be an object of names and whole numbers)"},
            {{{"samp_config", {{"fontsize", 1.5}}}},
             R"(bad scenario: "samp_config" entry "fontsize" must be a name with a whole number from -2147483648 to 2147483647)"},
            {{{"samp_config", {{"pagesize", 0x80000000}}}},
             R"(bad scenario: "samp_config" entry "pagesize" must be a name with a whole number from -2147483648 to 2147483647)"},
            {{{"samp_config", {{"timestamp", true}}}},
             R"(bad scenario: "samp_config" entry "timestamp" must be a name with a whole number from -2147483648 to 2147483647)"},
            {{{"samp_config", {{"", 1}}}},
             R"(bad scenario: "samp_config" entry "" must be a name with a whole number from -2147483648 to 2147483647)"},
        };
        for (const BadKey& c : cases)
        {
            EXPECT_EQ(ScenarioError(c.scenario), c.error) << c.scenario.dump();
        }
        // The extremes fit.
        using Limits = std::numeric_limits<std::int32_t>;
        // ParseScenario accepts the extremes. std::map orders its names, so "high" comes before
        // "low".
        const host::sim::Scenario fits = host::sim::ParseScenario(
            {{"keyboard_layout", 0xFFFFFFFF}, {"samp_config", {{"low", Limits::min()}, {"high", Limits::max()}}}});
        EXPECT_EQ(fits.keyboardLayout, std::optional<std::uint32_t>(0xFFFFFFFF));
        EXPECT_EQ(fits.sampConfig, (std::map<std::string, std::int32_t>{{"high", Limits::max()}, {"low", Limits::min()}}));
    }

    TEST(SimulatedSampInput, TheKeyboardLayoutIsTheScenariosUntilAStepChangesIt)
    {
        // Each layout read is a post_task followed by one frame; the keyboard_layout step between
        // the two reads switches the layout.
        const json readAndSwitch = {{{"post_task", "layout"}},
                                    {{"frames", 1}},
                                    {{"keyboard_layout", 0x08090809}},
                                    {{"post_task", "layout"}},
                                    {{"frames", 1}}};
        const SimRun russian(json{{"keyboard_layout", 0x04190419}, {"steps", readAndSwitch}}, CheckingGlue());
        ASSERT_EQ(russian.ExitCode(), 0);
        // The first read sees the scenario's layout, and the second sees the step's.
        EXPECT_EQ(russian.Fields("layout_seen", "layout"), (std::vector<json>{0x04190419, 0x08090809}));
        // Only the step produces a keyboard_layout record; the scenario's starting layout is not
        // recorded.
        EXPECT_EQ(russian.Records("keyboard_layout"),
                  (std::vector<json>{{{"type", "keyboard_layout"}, {"layout", 0x08090809}}}));

        // Without the key: US English.
        const SimRun plain(json{{"steps", {{{"post_task", "layout"}}, {{"frames", 1}}}}}, CheckingGlue());
        EXPECT_EQ(plain.Fields("layout_seen", "layout"), (std::vector<json>{0x04090409}));
    }

    struct Message
    {
        std::uint32_t msg;
        std::uint32_t wparam;
        std::int32_t lparam;

        // Equality compares all three fields, which EXPECT_EQ on message vectors needs.
        bool operator==(const Message&) const = default;
    };

    // gtest calls this to print a Message in failure output, with all three fields in hex.
    void PrintTo(const Message& message, std::ostream* out)
    {
        *out << std::hex << "{msg 0x" << message.msg << ", wparam 0x" << message.wparam << ", lparam 0x"
             << message.lparam << "}";
    }

    // What reached SA:MP's window procedure, of the messages in `kinds`.
    std::vector<Message> WindowMessages(const SimRun& run, const std::set<std::uint32_t>& kinds)
    {
        std::vector<Message> messages;
        // Keeps the records' order and drops message kinds not listed in `kinds`.
        for (const json& record : run.Records("samp_wndproc"))
        {
            if (kinds.contains(record["msg"].get<std::uint32_t>()))
            {
                messages.push_back({record["msg"], record["wparam"], record["lparam"]});
            }
        }
        return messages;
    }

    constexpr std::uint32_t kChar = 0x102;

    std::vector<std::uint32_t> TypedUnits(const SimRun& run)
    {
        std::vector<std::uint32_t> units;
        for (const Message& message : WindowMessages(run, {kChar}))
        {
            EXPECT_EQ(message.lparam, 1) << "a character message repeats once";
            // wparam carries the typed unit, one message per unit.
            units.push_back(message.wparam);
        }
        return units;
    }

    TEST(SimulatedSampInput, TypedTextArrivesAsCharacterMessagesOfTheCodePagesUnits)
    {
        // Cyrillic is in the ANSI code page, so its units arrive as they are;
        // CJK and Latin letters with diaeresis are not, so they arrive as "?".
        const SimRun run(json{{"steps", {{{"type", "Да, ёж!"}}, {{"type", "中ä"}}, {{"type", ""}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        // The first step gives seven units, with Cyrillic arriving as code points: Д 0x414, а
        // 0x430, ё 0x451, ж 0x436. 中 and ä each give '?', and the empty step adds nothing.
        EXPECT_EQ(TypedUnits(run), (std::vector<std::uint32_t>{0x414, 0x430, ',', ' ', 0x451, 0x436, '!', '?', '?'}));
    }

    TEST(SimulatedSampInput, TheMouseMovesThenPressesOrReleasesWithTheButtonsHeldInWParam)
    {
        const auto mouse = [](const char* button, int x, int y, bool down) {
            // Builds one mouse step: which button, where, and whether it goes down or up.
            return json{{"mouse", {{"button", button}, {"x", x}, {"y", y}, {"down", down}}}};
        };
        const SimRun run(json{{"steps",
                               {mouse("left", 100, 200, true), mouse("right", 101, 201, true),
                                mouse("left", 102, 202, false), mouse("right", 0, 0, false),
                                {{"key_down", 0x10}}, mouse("middle", -1, -2, true), mouse("middle", 7, 8, false)}}});
        ASSERT_EQ(run.ExitCode(), 0);
        const auto at = [](std::int32_t x, std::int32_t y) {
            // Packs a position as lparam expects: y in the high 16 bits and x in the low 16, each
            // cut to 16 bits. So at(100, 200) = 0x00C80064 and at(-1, -2) = 0xFFFEFFFF.
            return static_cast<std::int32_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF));
        };
        // Each mouse step gives a move, then the button message at the same point. The move's
        // wparam holds the buttons held before the step; the button message's wparam holds those
        // held after it. Left is bit 0x01, right 0x02 and middle 0x10, and the key_down step adds
        // 0x04 to every later wparam.
        const std::vector<Message> expected = {
            {0x200, 0x00, at(100, 200)}, {0x201, 0x01, at(100, 200)}, // left down
            {0x200, 0x01, at(101, 201)}, {0x204, 0x03, at(101, 201)}, // right down, left held
            {0x200, 0x03, at(102, 202)}, {0x202, 0x02, at(102, 202)}, // left up, right held
            {0x200, 0x02, at(0, 0)},     {0x205, 0x00, at(0, 0)},     // right up
            {0x200, 0x04, at(-1, -2)},   {0x207, 0x14, at(-1, -2)},   // Shift held, middle down
            {0x200, 0x14, at(7, 8)},     {0x208, 0x04, at(7, 8)},     // middle up
        };
        // Only moves and button messages are compared, so the messages from the key step are left
        // out.
        EXPECT_EQ(WindowMessages(run, {0x200, 0x201, 0x202, 0x204, 0x205, 0x207, 0x208}), expected);
        EXPECT_EQ(at(-1, -2), static_cast<std::int32_t>(0xFFFEFFFF));
    }

    std::vector<json> ConfigRecords(const SimRun& run, const std::set<std::string>& names)
    {
        std::vector<json> records;
        // Keeps matching records in the order they were made.
        for (const json& record : run.Records("samp_config"))
        {
            if (names.contains(record["name"].get<std::string>()))
            {
                records.push_back(record);
            }
        }
        return records;
    }

    TEST(SimulatedSampInput, SampsConfigurationFileHoldsTheScenariosNumbersAndWhatIsWritten)
    {
        // The scenario sets "custom" to -7 and "fontsize" to 3 and leaves "pagesize" to its
        // default.
        const SimRun run(json{{"samp_config", {{"custom", -7}, {"fontsize", 3}}},
                              {"steps", {{{"post_task", "config"}}, {{"frames", 1}}}}},
                         CheckingGlue());
        ASSERT_EQ(run.ExitCode(), 0);
        const json seen = {{"custom", -7},
                           {"missing", 0},
                           {"pagesize", 10}, // a default the scenario kept
                           {"written", 1},
                           {"custom_after", 12},
                           {"font_size", 26}, // 20 + 2 × 3
                           {"font_size_small", 14},
                           {"font_size_large", 30},
                           {"font_size_kept", 30},
                           {"timestamp_on", 1},
                           {"timestamp_off", 0}};
        EXPECT_EQ(run.Fields("config_seen", "seen"), std::vector<json>{seen});
        const auto record = [](const char* op, const char* name, std::int32_t value) {
            return json{{"type", "samp_config"}, {"op", op}, {"name", name}, {"value", value}};
        };
        // Reads and writes of "custom" and "missing" appear in call order, each with the value it
        // returned or wrote; the missing name reads as 0.
        EXPECT_EQ(ConfigRecords(run, {"custom", "missing"}),
                  (std::vector<json>{record("read", "custom", -7), record("read", "missing", 0),
                                     record("write", "custom", 12), record("read", "custom", 12)}));
        // Only the font size SA:MP accepts is written.
        std::vector<json> fontSizeWrites;
        // Only writes are kept, so the refused sizes show up as having left no write.
        for (const json& written : ConfigRecords(run, {"fontsize"}))
        {
            if (written["op"] == "write")
            {
                fontSizeWrites.push_back(written);
            }
        }
        EXPECT_EQ(fontSizeWrites,
                  (std::vector<json>{record("write", "fontsize", -3), record("write", "fontsize", 5)}));
    }

    TEST(SimulatedSampInput, SampsChatWindowHasItsModeAndObjectUntilThePointerGoesNull)
    {
        const json look = {{"post_task", "chat window"}};
        // The steps: look at the start; set chat_mode 0 and look; null the window pointer and
        // look; bring it back and look.
        const SimRun run(json{{"steps",
                               {look, {{"frames", 1}}, {{"chat_mode", 0}}, look, {{"frames", 1}},
                                {{"samp_chat_window", false}}, look, {{"frames", 1}}, {{"samp_chat_window", true}},
                                look, {{"frames", 1}}}}},
                         CheckingGlue());
        ASSERT_EQ(run.ExitCode(), 0);
        // The mode starts at 2, and stays 0 after the window comes back.
        EXPECT_EQ(run.Fields("chat_window_seen", "seen"), (std::vector<json>{{{"window", true}, {"mode", 2}},
                                           {{"window", true}, {"mode", 0}},
                                           {{"window", false}},
                                           {{"window", true}, {"mode", 0}}}));
        const std::vector<json> prepared = run.Fields("samp_chat_prepare", "argument");
        // Three of the four looks found a window and called prepare; prepare calls with any other
        // argument are not counted.
        EXPECT_EQ(std::count(prepared.begin(), prepared.end(), json(kPrepareArgument)), 3);
        // Each of these steps leaves exactly one record of its own.
        EXPECT_EQ(run.Records("chat_mode"), (std::vector<json>{{{"type", "chat_mode"}, {"mode", 0}}}));
        EXPECT_EQ(run.Records("samp_chat_window"),
                  (std::vector<json>{{{"type", "samp_chat_window"}, {"exists", false}},
                                     {{"type", "samp_chat_window"}, {"exists", true}}}));
    }
}
