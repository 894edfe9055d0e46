/*
 * Checks the scenario step table against the simulator document and checks the scenario parser.
 * Each row carries a name, a prepare function and documentation: value shapes, what it does, and
 * the trace record types it writes. Row names must be unique and found by FindStepRow, the
 * document's marked table must equal StepsTable(), and every record type a row names must appear
 * in the document's trace table. ParseScenario must reject each malformed step with a message
 * naming the step index and what that kind takes, and must keep valid steps in order. A prepared
 * wait_ms step is run directly to check it blocks in real time.
 */
#include "Host/Sim/Scenario/Runner.h"
#include "Host/Sim/Scenario/Scenario.h"
#include "Host/Sim/Scenario/Steps/StepRegistry.h"
#include "Support/SimRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

namespace
{
    using nlohmann::json;

    // Reads the whole of simulator.md under VELMORA_DOCS_DIR. If the file cannot be opened the
    // text is empty, and the tests below then fail on their own checks.
    std::string SimulatorDoc()
    {
        std::ifstream in(std::string(VELMORA_DOCS_DIR) + "/simulator.md");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // What the document holds between two marker lines.
    std::string Between(const std::string& text, const std::string& begin, const std::string& end)
    {
        // Only the first occurrence of each marker counts. Example: in "x<b>\nrow\n<e>" with begin
        // "<b>\n" and end "<e>", the result is "row\n".
        const std::size_t from = text.find(begin);
        const std::size_t to = text.find(end);
        // A missing marker, or an end marker found before the begin one, gives an empty text,
        // which then fails the comparison.
        if (from == std::string::npos || to == std::string::npos || to < from)
        {
            return "";
        }
        // The slice starts just after the begin marker and stops at the start of the end marker,
        // so neither marker is included.
        return text.substr(from + begin.size(), to - from - begin.size());
    }

    TEST(ScenarioSteps, EveryRowIsDocumentedAndFoundByItsName)
    {
        std::set<std::string_view> names;
        // The set catches duplicate names: insert's second is false when the name was already
        // present.
        for (const host::sim::StepRow& row : host::sim::StepRows())
        {
            EXPECT_TRUE(names.insert(row.name).second) << row.name;
            // This compares addresses, so the lookup must return the row held by StepRows itself,
            // not a copy.
            EXPECT_EQ(host::sim::FindStepRow(row.name), &row) << row.name;
            EXPECT_FALSE(row.doc.values.empty()) << row.name << " has no value shape";
            EXPECT_FALSE(row.doc.does.empty()) << row.name << " does not say what it does";
            for (const std::string_view value : row.doc.values)
            {
                EXPECT_FALSE(value.empty()) << row.name;
            }
        }
        EXPECT_EQ(host::sim::FindStepRow("no_such_step"), nullptr);
    }

    TEST(ScenarioSteps, TheSimulatorDocumentHoldsTheTableOfTheRows)
    {
        // The begin marker includes its newline and the end marker does not, so the table text
        // runs from its first line through the newline before the end marker.
        const std::string documented =
            Between(SimulatorDoc(), "<!-- begin steps table -->\n", "<!-- end steps table -->");
        EXPECT_EQ(documented, host::sim::StepsTable())
            << "docs/simulator.md must hold the output of `velmora-sim --steps-table` between its markers";
    }

    // The record types the first column of the trace table names.
    std::set<std::string> DocumentedRecordTypes()
    {
        const std::string doc = SimulatorDoc();
        // Scanning starts at the Trace heading. If the heading is absent, min clamps the start to
        // the document's end, the stream is empty, and the check for exit fails with its message.
        std::istringstream trace(doc.substr(std::min(doc.find("\n## Trace\n"), doc.size())));
        std::set<std::string> types;
        for (std::string line; std::getline(trace, line);)
        {
            // Only lines starting with a pipe, a space and a back quote count as rows naming a
            // record type.
            if (line.rfind("| `", 0) != 0)
            {
                continue;
            }
            // The first cell runs up to the second pipe; searching from index 1 skips the leading
            // one.
            const std::string firstCell = line.substr(0, line.find('|', 1));
            // Every back-quoted name in the first cell is taken, so a cell holding `exit`, `crash`
            // yields both exit and crash.
            for (std::size_t open = firstCell.find('`'); open != std::string::npos;)
            {
                const std::size_t close = firstCell.find('`', open + 1);
                types.insert(firstCell.substr(open + 1, close - open - 1));
                open = firstCell.find('`', close + 1);
            }
        }
        return types;
    }

    TEST(ScenarioSteps, RecordTypesTheRowsNameAreDescribedInTheTraceTable)
    {
        const std::set<std::string> documented = DocumentedRecordTypes();
        // Finding exit is taken as the sign that the trace table was found at all.
        ASSERT_TRUE(documented.contains("exit")) << "the trace table was not found";
        for (const host::sim::StepRow& row : host::sim::StepRows())
        {
            // records lists the trace record types a step writes, and each one must appear in the
            // table.
            for (const std::string_view record : row.doc.records)
            {
                EXPECT_TRUE(documented.contains(std::string(record)))
                    << row.name << " records " << record << ", which the trace table does not describe";
            }
        }
    }

    struct BadStep
    {
        json steps;
        std::string error;
    };

    TEST(ScenarioSteps, EveryStepIsCheckedBeforeTheRunWithATextThatSaysWhatItTakes)
    {
        // Each case is a steps array with a single fault, and the expected text is what follows
        // the "bad scenario: " prefix. Steps count from 0, so an unknown kind in the second step
        // is step 1. The ranges tested are wait_ms 0 to 600000, read_memory length 1 to 0x10000,
        // 32-bit unsigned addresses, codes, colours and layouts, and mouse coordinates from -32768
        // to 32767.
        const std::vector<BadStep> cases = {
            {json::array({5}), "step 0 must be an object with exactly one key"},
            {json::array({{{"frames", 1}, {"menu", true}}}), "step 0 must be an object with exactly one key"},
            {json::array({{{"frames", 1}}, {{"fly", 1}}}), R"(step 1 has the unknown kind "fly")"},
            {json::array({{{"frames", -1}}}), R"(step 0: "frames" takes a count)"},
            {json::array({{{"frames", "3"}}}), R"(step 0: "frames" takes a count)"},
            {json::array({{{"net_game", 1}}}), R"(step 0: "net_game" takes true or false)"},
            {json::array({{{"unload", "yes"}}}), R"(step 0: "unload" takes true or false)"},
            {json::array({{{"post_task", 5}}}), R"(step 0: "post_task" takes a text, {"text", "posts"} or {"throw"})"},
            {json::array({{{"post_task", {{"text", "a"}, {"posts", 3}}}}}),
             R"(step 0: "post_task" takes a text, {"text", "posts"} or {"throw"})"},
            {json::array({{{"key", 0}}}), R"(step 0: "key" takes a virtual-key code)"},
            {json::array({{{"key_down", 256}}}), R"(step 0: "key_down" takes a virtual-key code)"},
            {json::array({{{"manual_crash", 1}}}), R"(step 0: "manual_crash" takes a text)"},
            {json::array({{{"chat", false}}}), R"(step 0: "chat" takes a text)"},
            {json::array({{{"raise", {{"code", 1}}}}}), R"(step 0: "raise" is missing a field)"},
            {json::array({{{"throw_cpp", {{"types", json::array()}}}}}), R"(step 0: "throw_cpp" is missing a field)"},
            {json::array({{{"game_write", {{"address", 1}}}}}), R"(step 0: "game_write" is missing a field)"},
            {json::array({{{"message", 5}}}), R"(step 0: "message" takes {"msg", "wparam", "lparam"})"},
            {json::array({{{"message", {{"msg", "x"}}}}}), R"(step 0: message field "msg" must be a number)"},
            // Field types are checked too, rather than failing half-way through the run.
            {json::array({{{"raise", {{"code", "x"}, {"address", 1}}}}}),
             R"(step 0: "raise" field "code" must be a number from 0 to 0xFFFFFFFF)"},
            {json::array({{{"raise", {{"code", 1}, {"address", 1}, {"parameters", {-1}}}}}}),
             R"(step 0: "raise" field "parameters" must be a list of numbers from 0 to 0xFFFFFFFF)"},
            {json::array({{{"raise", {{"code", 1}, {"address", 1}, {"thread", "main"}}}}}),
             R"(step 0: "raise" field "thread" must be "game" or "other")"},
            {json::array({{{"throw_cpp", {{"types", {1}}, {"what", "w"}}}}}),
             R"(step 0: "throw_cpp" field "types" must be a list of texts)"},
            {json::array({{{"throw_cpp", {{"types", {"t"}}, {"what", 1}}}}}),
             R"(step 0: "throw_cpp" field "what" must be a text)"},
            {json::array({{{"game_write", {{"address", 1}, {"value", 0x100000000}}}}}),
             R"(step 0: "game_write" field "value" must be a number from 0 to 0xFFFFFFFF)"},
            {json::array({{{"wait_ms", -1}}}), R"(step 0: "wait_ms" takes milliseconds from 0 to 600000)"},
            {json::array({{{"wait_ms", 600001}}}), R"(step 0: "wait_ms" takes milliseconds from 0 to 600000)"},
            {json::array({{{"clock", false}}}), R"(step 0: "clock" takes true)"},
            {json::array({{{"read_memory", {{"address", 1}}}}}), R"(step 0: "read_memory" is missing a field)"},
            {json::array({{{"read_memory", {{"address", 1}, {"length", 0}}}}}),
             R"(step 0: "read_memory" takes a "length" from 1 to 0x10000)"},
            {json::array({{{"read_memory", {{"address", 1}, {"length", 0x10001}}}}}),
             R"(step 0: "read_memory" takes a "length" from 1 to 0x10000)"},
            {json::array({{{"read_memory", {{"address", -4}, {"length", 4}}}}}),
             R"(step 0: "read_memory" field "address" must be a number from 0 to 0xFFFFFFFF)"},
            // Screenshots stay in the run folder.
            {json::array({{{"screenshot", "../frame.png"}}}),
             R"(step 0: "screenshot" takes a file name ending in .png, without folders or "..")"},
            {json::array({{{"screenshot", "frames/a.png"}}}),
             R"(step 0: "screenshot" takes a file name ending in .png, without folders or "..")"},
            {json::array({{{"screenshot", "C:\\a.png"}}}),
             R"(step 0: "screenshot" takes a file name ending in .png, without folders or "..")"},
            {json::array({{{"screenshot", "..png"}}}),
             R"(step 0: "screenshot" takes a file name ending in .png, without folders or "..")"},
            {json::array({{{"screenshot", "frame.bmp"}}}),
             R"(step 0: "screenshot" takes a file name ending in .png, without folders or "..")"},
            {json::array({{{"loading", 101}}}), R"(step 0: "loading" takes a percentage from 0 to 100, or false)"},
            {json::array({{{"loading", true}}}), R"(step 0: "loading" takes a percentage from 0 to 100, or false)"},
            {json::array({{{"reset", "lost"}}}), R"(step 0: "reset" takes "ok" or "fail")"},
            // SA:MP's chat and the player's input.
            {json::array({{{"keyboard_layout", -1}}}),
             R"(step 0: "keyboard_layout" takes a keyboard layout from 0 to 0xFFFFFFFF)"},
            {json::array({{{"keyboard_layout", 0x100000000}}}),
             R"(step 0: "keyboard_layout" takes a keyboard layout from 0 to 0xFFFFFFFF)"},
            {json::array({{{"chat_mode", 3}}}), R"(step 0: "chat_mode" takes 0, 1 or 2)"},
            {json::array({{{"chat_mode", "full"}}}), R"(step 0: "chat_mode" takes 0, 1 or 2)"},
            {json::array({{{"samp_chat_window", 1}}}), R"(step 0: "samp_chat_window" takes true or false)"},
            {json::array({{{"server_chat", "hello"}}}), R"(step 0: "server_chat" is missing a field)"},
            {json::array({{{"server_chat", {{"text", "hello"}}}}}), R"(step 0: "server_chat" is missing a field)"},
            {json::array({{{"server_chat", {{"text", 5}, {"colour", 1}}}}}),
             R"(step 0: "server_chat" field "text" must be a text)"},
            {json::array({{{"server_chat", {{"text", "a"}, {"colour", -1}}}}}),
             R"(step 0: "server_chat" field "colour" must be a number from 0 to 0xFFFFFFFF)"},
            {json::array({{{"server_chat", {{"text", "a"}, {"colour", 1}, {"prefix", "b"}}}}}),
             R"(step 0: "server_chat" has the unknown field "prefix")"},
            {json::array({{{"open_chat", false}}}), R"(step 0: "open_chat" takes true)"},
            {json::array({{{"type", 5}}}), R"(step 0: "type" takes a text)"},
            {json::array({{{"page", "left"}}}), R"(step 0: "page" takes "up" or "down")"},
            {json::array({{{"page", 33}}}), R"(step 0: "page" takes "up" or "down")"},
            {json::array({{{"mouse", {{"button", "left"}, {"x", 1}, {"y", 1}}}}}),
             R"(step 0: "mouse" is missing a field)"},
            {json::array({{{"mouse", {{"button", "side"}, {"x", 1}, {"y", 1}, {"down", true}}}}}),
             R"(step 0: "mouse" field "button" must be "left" or "right" or "middle")"},
            {json::array({{{"mouse", {{"button", "left"}, {"x", 32768}, {"y", 1}, {"down", true}}}}}),
             R"(step 0: "mouse" field "x" must be a whole number from -32768 to 32767)"},
            {json::array({{{"mouse", {{"button", "left"}, {"x", 1}, {"y", -32769}, {"down", true}}}}}),
             R"(step 0: "mouse" field "y" must be a whole number from -32768 to 32767)"},
            {json::array({{{"mouse", {{"button", "left"}, {"x", 1}, {"y", 1}, {"down", "yes"}}}}}),
             R"(step 0: "mouse" field "down" must be true or false)"},
            {json::array({{{"mouse", {{"button", "left"}, {"x", 1}, {"y", 1}, {"down", true}, {"wheel", 1}}}}}),
             R"(step 0: "mouse" has the unknown field "wheel")"},
        };
        for (const BadStep& c : cases)
        {
            // The steps are wrapped in a scenario object, and the dumped steps are printed on a
            // mismatch.
            EXPECT_EQ(ScenarioError(json{{"steps", c.steps}}), "bad scenario: " + c.error) << c.steps.dump();
        }
    }

    TEST(ScenarioSteps, TheParsedScenarioKeepsEveryStepInOrder)
    {
        // Kinds with several value shapes, including unreachable and a zero wait, all of which
        // must parse and keep their positions.
        const json steps = json::array({{{"frames", 2}},
                                        {{"post_task", {{"text", "a"}, {"posts", "b"}}}},
                                        {{"key", 13}},
                                        {{"unreachable", true}},
                                        {{"wait_ms", 0}},
                                        {{"read_memory", {{"address", 0x400000}, {"length", 2}}}}});
        const host::sim::Scenario scenario = host::sim::ParseScenario(json{{"steps", steps}});
        std::vector<std::string_view> kinds;
        for (const host::sim::ScenarioStep& step : scenario.steps)
        {
            kinds.push_back(step.kind);
            // Every parsed step must carry a prepared run callable; an empty one would test false.
            EXPECT_TRUE(step.run) << step.kind;
        }
        EXPECT_EQ(kinds, (std::vector<std::string_view>{"frames", "post_task", "key", "unreachable", "wait_ms",
                                                         "read_memory"}));
    }

    TEST(ScenarioSteps, WaitMsWaitsInRealTime)
    {
        // A default ClientGlue is all the context this step needs.
        const host::sim::ClientGlue glue;
        // prepare turns the step's value, 60 milliseconds, into a callable run.
        const host::sim::StepRun wait = host::sim::FindStepRow("wait_ms")->prepare(json(60));
        // steady_clock does not jump with wall-clock changes. Only a lower bound is checked, since
        // the wait may overrun.
        const auto start = std::chrono::steady_clock::now();
        wait(host::sim::StepContext{glue});
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
    }
}
