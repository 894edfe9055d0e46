// The chat window in the simulated game: SA:MP's chat lines drawn by the
// client, the settings it mirrors, the input line with its history, layout
// repair and sending, paging, and the history file across starts.
#include "Client/Private/Client.h"
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/App/ClientGlue.h"
#include "Host/Sim/Render/PngCodec.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Support/SimRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    using nlohmann::json;

    // Windows virtual-key codes as the simulated host takes them: 13 is Enter, 0x26 the Up arrow
    // and 0x28 the Down arrow.
    constexpr std::uint32_t kEnter = 13;
    constexpr std::uint32_t kUp = 0x26;
    constexpr std::uint32_t kDown = 0x28;

    // Builds one scenario step that delivers a server chat line. The colour is a 24-bit RGB value,
    // and the drawn items show it as #RRGGBB followed by an FF alpha, so the default 0xFFFFFF is
    // drawn as #FFFFFFFF.
    json ServerChat(const std::string& text, std::uint32_t colour = 0xFFFFFF)
    {
        return {{"server_chat", {{"text", text}, {"colour", colour}}}};
    }

    // One step that runs the given number of frames.
    json Frames(int count)
    {
        return {{"frames", count}};
    }

    // The text items drawn in the last frame, in drawing order.
    std::vector<json> LastFrameTexts(const SimRun& run)
    {
        // Returns the text records that lie between the last two "present" records, which means
        // the frame presented last.
        std::vector<json> texts;
        const auto& records = run.Result().trace;
        // Both indices start at -1. With a single present, the scan reads from record 0 up to that
        // present. With no present, the range from 0 to -1 is empty and nothing is returned.
        int lastPresent = -1;
        int previousPresent = -1;
        for (int i = 0; i < static_cast<int>(records.size()); ++i)
        {
            if (records[static_cast<std::size_t>(i)]["type"] == "present")
            {
                // Each present moves the previous "last" down, so after the loop the two indices
                // bracket the final frame.
                previousPresent = lastPresent;
                lastPresent = i;
            }
        }
        for (int i = previousPresent + 1; i < lastPresent; ++i)
        {
            if (records[static_cast<std::size_t>(i)]["type"] == "text")
            {
                texts.push_back(records[static_cast<std::size_t>(i)]);
            }
        }
        return texts;
    }

    // Keeps only the "text" strings of the records, in their order.
    std::vector<std::string> Texts(const std::vector<json>& records)
    {
        std::vector<std::string> texts;
        for (const json& record : records)
        {
            texts.push_back(record["text"].get<std::string>());
        }
        return texts;
    }

    // Checks whether the exact string was one of the items drawn in the final frame. A partial
    // match does not count.
    bool Drawn(const SimRun& run, const std::string& text)
    {
        const std::vector<std::string> texts = Texts(LastFrameTexts(run));
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // Lists the lines the client passed on to SA:MP as commands, in sending order.
    std::vector<std::string> SentToSamp(const SimRun& run)
    {
        std::vector<std::string> sent;
        for (const json& record : run.Records("samp_command"))
        {
            sent.push_back(record["text"].get<std::string>());
        }
        return sent;
    }

    // The chat takes a server's line: SA:MP's own add-entry never runs, its
    // chat log gets the line as UTF-8, and the client draws it in segments.
    TEST(ChatWindowScenario, ServerLinesAreDrawnInTheirColours)
    {
        // The first line has a base colour, then a red part, then a colour code with nothing after
        // it. The second line uses the default white. Twenty-five frames give the chat time to
        // draw both lines.
        const SimRun run(json{{"trace_draw", true},
                              {"steps",
                               {Frames(1), ServerChat("Hello {FF0000}red{00FF00}", 0x2040FF),
                                ServerChat("Привет, мир"), Frames(25)}}});
        ASSERT_EQ(run.ExitCode(), 0);
        // The chat must not go through SA:MP's own add-entry path; lines reach the chat log only
        // as samp_chat_line records.
        EXPECT_TRUE(run.Records("samp_chat_entry").empty()) << "SA:MP's own chat no longer adds lines";
        const std::vector<json> lines = run.Records("samp_chat_line");
        ASSERT_EQ(lines.size(), 2u);
        // The line keeps its colour codes in the log; only the drawing splits them.
        EXPECT_EQ(lines[0]["entry_type"], 4);
        EXPECT_EQ(lines[0]["text"], "Hello {FF0000}red{00FF00}");
        EXPECT_EQ(lines[1]["text"], "Привет, мир");

        std::vector<json> texts = LastFrameTexts(run);
        std::vector<std::pair<std::string, std::string>> drawn;
        for (const json& text : texts)
        {
            drawn.emplace_back(text["text"], text["colour"]);
        }
        // The trailing {00FF00} yields an empty segment in that colour. Items are looked up by
        // text and colour together, so their order in the frame is not checked.
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"Hello ", "#2040FFFF"}, {"red", "#FF0000FF"}, {"", "#00FF00FF"}, {"Привет, мир", "#FFFFFFFF"}};
        for (const auto& item : expected)
        {
            EXPECT_NE(std::find(drawn.begin(), drawn.end(), item), drawn.end()) << item.first << " " << item.second;
        }
    }

    // The player opens the input, waits for the field to take the keyboard
    // (the frame after it is asked to), types and presses Enter.
    json OpenTypeSend(const std::string& text)
    {
        // Opening the chat is followed by two frames because the field takes the keyboard one
        // frame after it is asked to. The text is typed, Enter is pressed, and one more frame lets
        // the send take effect.
        return json::array({{{"open_chat", true}}, Frames(2), {{"type", text}}, Frames(1), {{"key", kEnter}}, Frames(1)});
    }

    // Flattens arrays one level into a single step list, so helpers that return several steps can
    // sit beside single steps. A step that is itself an array would be split too.
    json Steps(std::initializer_list<json> parts)
    {
        json steps = json::array();
        for (const json& part : parts)
        {
            if (part.is_array())
            {
                for (const json& step : part)
                {
                    steps.push_back(step);
                }
            }
            else
            {
                steps.push_back(part);
            }
        }
        return steps;
    }

    // Collects each configuration write as a [name, value] pair. Reads are left out, so the test
    // sees only the values the client stored.
    std::vector<json> ConfigWrites(const SimRun& run)
    {
        std::vector<json> writes;
        for (const json& record : run.Records("samp_config"))
        {
            if (record["op"] == "write")
            {
                writes.push_back(json{record["name"], record["value"]});
            }
        }
        return writes;
    }

    // The chat log lines the client added through SA:MP's chat log, in order.
    std::vector<std::string> LoggedLines(const SimRun& run)
    {
        std::vector<std::string> lines;
        for (const json& record : run.Records("samp_chat_line"))
        {
            lines.push_back(record["text"].get<std::string>());
        }
        return lines;
    }

    TEST(ChatWindowScenario, APageSizeOutsideItsRangeIsReplacedAndTheCommandChecksItsArgument)
    {
        // A stored page size of 25 is out of range, so one frame is enough for the client to write
        // back 10 as the replacement.
        const SimRun broken(json{{"samp_config", {{"pagesize", 25}}}, {"steps", {Frames(1)}}});
        ASSERT_EQ(broken.ExitCode(), 0);
        EXPECT_EQ(ConfigWrites(broken), std::vector<json>({json{"pagesize", 10}}));

        // Three arguments are rejected: 0 and 21 fall outside 1 to 20, and "word" is not a number.
        // Only 20 is accepted.
        const SimRun commands(json{{"steps",
                                    {Frames(1), {{"chat", "/pagesize 0"}}, {{"chat", "/pagesize 21"}},
                                     {{"chat", "/pagesize word"}}, {{"chat", "/pagesize 20"}}, Frames(1)}}});
        ASSERT_EQ(commands.ExitCode(), 0);
        // The two out-of-range values each log the range message, and the non-number logs the
        // usage line. Each logged line starts with a space.
        EXPECT_EQ(LoggedLines(commands), (std::vector<std::string>{" Введите число от 1 до 20", " Введите число от 1 до 20",
                                                                   " /pagesize [число]"}));
        // Only the accepted value is written; the rejected commands change no setting.
        EXPECT_EQ(ConfigWrites(commands), std::vector<json>({json{"pagesize", 20}}));
        EXPECT_TRUE(SentToSamp(commands).empty()) << "client commands never reach SA:MP";
    }

    // Commands typed in the Russian layout after a full stop are sent as
    // typed in the US layout; other texts go unchanged.
    TEST(ChatWindowScenario, TypedLinesAreRepairedAndSent)
    {
        // ".ыуы 1" starts with a full stop followed by Russian letters, so it is rewritten key for
        // key and goes out as "/ses 1". ".hello" is already in the US layout, and "." has nothing
        // after it, so both go unchanged. A plain Russian sentence is also unchanged.
        const SimRun run(json{{"steps", Steps({Frames(1), OpenTypeSend(".ыуы 1"), OpenTypeSend(".hello"),
                                               OpenTypeSend("."), OpenTypeSend("Всем привет")})}});
        ASSERT_EQ(run.ExitCode(), 0);
        EXPECT_EQ(SentToSamp(run), (std::vector<std::string>{"/ses 1", ".hello", ".", "Всем привет"}));
        const std::vector<json> inputs = run.Records("samp_input_open");
        ASSERT_FALSE(inputs.empty());
        // Only the last open/close record is checked, which shows the state after the final send.
        EXPECT_EQ(inputs.back()["open"], false) << "the input closes after sending";
    }

    // What the input line shows, frame after frame, among `candidates`.
    std::vector<std::string> InputShown(const SimRun& run, const std::vector<std::string>& candidates)
    {
        // Scans every text record of the whole run, not just the last frame. It keeps only the
        // candidate strings and drops a repeat of the one just kept, so a value held over many
        // frames counts once.
        std::vector<std::string> shown;
        for (const json& record : run.Records("text"))
        {
            const std::string text = record["text"].get<std::string>();
            if (std::find(candidates.begin(), candidates.end(), text) != candidates.end() &&
                (shown.empty() || shown.back() != text))
            {
                shown.push_back(text);
            }
        }
        return shown;
    }

    // A key pressed and released: Dear ImGui sees the press in one frame and
    // the release in the next.
    json Key(std::uint32_t virtualKey)
    {
        // Two frames follow the key so that the press and the release land in separate frames.
        return json::array({{{"key", virtualKey}}, Frames(2)});
    }

    TEST(ChatWindowScenario, TheHistoryBrowsesBackToTheDraft)
    {
        // Sends "one" and "two", then types "draft" into a fresh input. Up is pressed three times
        // and Down three times.
        const SimRun run(json{{"trace_draw", true},
                              {"steps", Steps({Frames(1), OpenTypeSend("one"), OpenTypeSend("two"),
                                               {{"open_chat", true}}, Frames(2), {{"type", "draft"}}, Frames(1),
                                               Key(kUp), Key(kUp), Key(kUp), Key(kDown), Key(kDown), Key(kDown)})}});
        ASSERT_EQ(run.ExitCode(), 0);
        // Each line is typed into an empty input; a third Up finds no older
        // line, a third Down nothing newer.
        EXPECT_EQ(InputShown(run, {"", "one", "two", "draft"}),
                  (std::vector<std::string>{"", "one", "", "two", "", "draft", "two", "one", "two", "draft"}));

        // A fresh run has no sent lines, so the history is empty when Up is pressed.
        const SimRun empty(json{{"trace_draw", true},
                                {"steps", Steps({Frames(1), {{"open_chat", true}}, Frames(2), {{"type", "x"}},
                                                 Frames(1), Key(kUp), Frames(1)})}});
        ASSERT_EQ(empty.ExitCode(), 0);
        EXPECT_TRUE(Drawn(empty, "x")) << "Up with an empty history leaves the text";
    }

    std::string HistoryFile(const SimRun& run)
    {
        // Reads the recall file under the simulated user's local app-data directory, next to the
        // game directory. It is opened in binary mode so the UTF-8 bytes and "\n" endings compare
        // exactly. A missing file gives an empty string.
        std::ifstream file(run.Result().gameDir.parent_path() / "user/AppData/Local/Velmora/gtasa/chat-recall.txt",
                           std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    TEST(ChatWindowScenario, TheHistoryFileKeepsSentLinesAcrossStarts)
    {
        const SimRun first(json{{"steps", Steps({Frames(1), OpenTypeSend("one"), OpenTypeSend("два"),
                                                 OpenTypeSend("/pagesize 12")})}});
        ASSERT_EQ(first.ExitCode(), 0);
        // The newest line is written first, so the file lists sends from last to first: the
        // page-size command, then "два", then "one".
        EXPECT_EQ(HistoryFile(first), "/pagesize 12\nдва\none\n");

        // A file of 250 lines: 200 come back, and the next send writes them
        // all again under the new line.
        std::string lines;
        for (int i = 0; i < 250; ++i)
        {
            lines += "line " + std::to_string(i) + "\n";
        }
        // One Up then Enter sends the newest recalled line without typing anything.
        const SimRun second(json{{"trace_draw", true},
                                 {"files", {{{"path", "appdata/Velmora/gtasa/chat-recall.txt"}, {"content", lines}}}},
                                 {"steps", Steps({Frames(1), {{"open_chat", true}}, Frames(1), Key(kUp),
                                                  {{"key", kEnter}}, Frames(1)})}});
        ASSERT_EQ(second.ExitCode(), 0);
        EXPECT_EQ(SentToSamp(second), std::vector<std::string>{"line 0"});
        const std::string file = HistoryFile(second);
        EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 201);
        EXPECT_TRUE(file.starts_with("line 0\nline 0\nline 1\n"));
        EXPECT_TRUE(file.ends_with("line 199\n"));
    }

    TEST(ChatWindowScenario, AHistoryThatCannotBeSavedIsLoggedAndTheLineStillGoes)
    {
        // The recall path is made a directory, so the file cannot be written there.
        const SimRun run(json{{"files", {{{"path", "appdata/Velmora/gtasa/chat-recall.txt"}, {"dir", true}}}},
                              {"steps", Steps({Frames(1), OpenTypeSend("hello")})}});
        ASSERT_EQ(run.ExitCode(), 0);
        // The line is still sent even though saving fails.
        EXPECT_EQ(SentToSamp(run), std::vector<std::string>{"hello"});
        bool logged = false;
        for (const std::string& line : run.LogTexts())
        {
            // Only a line that begins with this prefix counts. Any text after the prefix is
            // allowed, and one match among all logged lines is enough.
            logged = logged || line.starts_with("Failed to save chat recall file: ");
        }
        EXPECT_TRUE(logged);
    }

    // With page size 10 and 40 lines the view starts at the bottom (line 30
    // first); a page up moves it 8 lines up, a page down 10 lines down.
    TEST(ChatWindowScenario, PagingMovesByThePageSize)
    {
        json steps = json::array({Frames(1)});
        for (int i = 0; i < 40; ++i)
        {
            steps.push_back(ServerChat("line " + std::to_string(i)));
        }
        // Each call starts a fresh run with all forty lines and two settling frames. Every paging
        // step gets 30 frames, then the function returns the first "line " item of the final
        // frame, or "nothing" if none is drawn.
        const auto firstLineAfter = [&](std::initializer_list<json> paging) {
            json all = steps;
            all.push_back(Frames(2));
            for (const json& step : paging)
            {
                all.push_back(step);
                all.push_back(Frames(30));
            }
            const SimRun run(json{{"trace_draw", true}, {"steps", all}});
            EXPECT_EQ(run.ExitCode(), 0);
            for (const json& text : LastFrameTexts(run))
            {
                if (text["text"].get<std::string>().starts_with("line "))
                {
                    return text["text"].get<std::string>();
                }
            }
            return std::string("nothing");
        };
        const json up = {{"page", "up"}};
        const json down = {{"page", "down"}};
        EXPECT_EQ(firstLineAfter({}), "line 30");
        EXPECT_EQ(firstLineAfter({up}), "line 22");
        EXPECT_EQ(firstLineAfter({up, up, down}), "line 24");
        EXPECT_EQ(firstLineAfter({up, down}), "line 30") << "no further than the bottom";
    }

    TEST(ChatWindowScenario, AClickOutsideClosesTheInput)
    {
        // A left press and release at one point, followed by a frame for the click to be handled.
        const auto click = [](int x, int y) {
            return json::array({{{"mouse", {{"button", "left"}, {"x", x}, {"y", y}, {"down", true}}}},
                                {{"mouse", {{"button", "left"}, {"x", x}, {"y", y}, {"down", false}}}}, Frames(1)});
        };
        // The point (40, 20) lies inside the chat area, so the input stays open.
        const SimRun inside(json{{"steps", Steps({Frames(1), {{"open_chat", true}}, Frames(2), click(40, 20)})}});
        ASSERT_EQ(inside.ExitCode(), 0);
        EXPECT_EQ(inside.Records("samp_input_open").back()["open"], true);

        // The point (3, 470) lies outside it, so the input closes.
        const SimRun outside(json{{"steps", Steps({Frames(1), {{"open_chat", true}}, Frames(2), click(3, 470)})}});
        ASSERT_EQ(outside.ExitCode(), 0);
        EXPECT_EQ(outside.Records("samp_input_open").back()["open"], false);
    }

    TEST(ChatWindowScenario, TheTKeyOpensTheInputUnlessADialogIsShown)
    {
        // With no dialog, the open request shows up as an open input.
        const SimRun free(json{{"steps", {Frames(1), {{"open_chat", true}}, Frames(1)}}});
        ASSERT_EQ(free.ExitCode(), 0);
        ASSERT_FALSE(free.Records("samp_input_open").empty());
        EXPECT_EQ(free.Records("samp_input_open").back()["open"], true);

        const SimRun dialog(
            json{{"steps", {Frames(1), {{"samp_dialog_open", true}}, {{"open_chat", true}}, Frames(1)}}});
        ASSERT_EQ(dialog.ExitCode(), 0);
        // Every open/close record in this run must read closed.
        for (const json& record : dialog.Records("samp_input_open"))
        {
            EXPECT_EQ(record["open"], false);
        }
    }

    // A Cyrillic line and a three-colour line with timestamps on: each text
    // item's colour is found in the frame where the item was drawn.
    TEST(ChatWindowScenario, TheLinesShowOnTheFrameInTheirColours)
    {
        // Timestamps are on, and the fixed local time sets the text of the first item. The
        // screenshot is taken after the lines have had 25 frames to appear.
        const SimRun run(json{{"trace_draw", true},
                              {"local_time", "2026-12-16T12:34:56"},
                              {"samp_config", {{"timestamp", 1}}},
                              {"steps",
                               {Frames(1), ServerChat("Привет, мир", 0x00C0FF),
                                ServerChat("{FF0000}красный {00FF00}зелёный {4060FF}синий", 0xFFFF00), Frames(25),
                                {{"screenshot", "chat.png"}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<json> texts = LastFrameTexts(run);
        ASSERT_GE(texts.size(), 6u);
        // The timestamp is drawn as its own first item, in the colour of the first line.
        EXPECT_EQ(texts[0]["text"], "[12:34:56] ");
        EXPECT_EQ(texts[0]["colour"], "#00C0FFFF");
        const auto frame = host::sim::png::Read(run.Records("screenshot").at(0)["path"].get<std::string>());
        ASSERT_TRUE(frame.has_value());

        // Compares the first three bytes of an RGBA pixel with an RGB value, channel by channel.
        // Channel 0 is red, taken from bits 16 to 23. Each channel may be off by up to 24 to allow
        // for antialiasing.
        const auto near = [](const std::uint8_t* pixel, std::uint32_t rgb) {
            for (int channel = 0; channel < 3; ++channel)
            {
                const int expected = static_cast<int>((rgb >> (16 - 8 * channel)) & 0xFF);
                if (std::abs(pixel[channel] - expected) > 24)
                {
                    return false;
                }
            }
            return true;
        };
        int checked = 0;
        for (std::size_t i = 0; i < texts.size(); ++i)
        {
            const std::string text = texts[i]["text"];
            // Empty items, the "EN" item and timestamp items starting with '[' are skipped,
            // leaving only the line texts to check.
            if (text.empty() || text == "EN" || text.front() == '[')
            {
                continue;
            }
            SCOPED_TRACE(text);
            const auto x0 = static_cast<std::uint32_t>(texts[i]["x"].get<float>());
            const auto y0 = static_cast<std::uint32_t>(texts[i]["y"].get<float>());
            // The item ends where the next one on its line begins.
            std::uint32_t x1 = x0 + 400;
            if (i + 1 < texts.size() && texts[i + 1]["y"] == texts[i]["y"])
            {
                x1 = static_cast<std::uint32_t>(texts[i + 1]["x"].get<float>());
            }
            // "#00C0FFFF" gives the six hex digits 00C0FF, which parse to 0x00C0FF. The alpha
            // digits are ignored.
            const std::uint32_t rgb = std::stoul(texts[i]["colour"].get<std::string>().substr(1, 6), nullptr, 16);
            bool found = false;
            // The search covers 20 rows below the item's top-left corner and is clipped to the
            // image. It stops at the first matching pixel.
            for (std::uint32_t y = y0; y < y0 + 20 && y < frame->height && !found; ++y)
            {
                for (std::uint32_t x = x0; x < x1 && x < frame->width && !found; ++x)
                {
                    found = near(&frame->rgba[(static_cast<std::size_t>(y) * frame->width + x) * 4], rgb);
                }
            }
            EXPECT_TRUE(found) << "no pixel of " << texts[i]["colour"] << " from " << x0 << "," << y0;
            ++checked;
        }
        // Four items pass the filters: the whole Cyrillic line and the three coloured words.
        EXPECT_EQ(checked, 4) << "the Cyrillic line and the three coloured words";
    }

    // Glue whose posted tasks play SA:MP on the game thread: "set text" puts
    // an ANSI text into the command window's edit box as SA:MP does; "probe"
    // records the fields the chat window clears after SA:MP's functions.
    host::sim::ClientGlue SampGlue()
    {
        host::sim::ClientGlue glue = host::sim::MakeClientGlue();
        // The task name and text are captured by value because the lambda runs later, on the game
        // thread, after the posting call has returned.
        glue.postTask = [](const std::string& task, const std::string& text) {
            Singleton<Client>::Get().RunInGameThread([task, text] {
                const GameAddress cmdWindow = SAMP::ReadGlobal(samp::globals::kCmdWindow);
                if (task == "set text")
                {
                    const GameAddress editBox = SAMP::Resolve(samp::members::kCmdWindowEditBox).Read(cmdWindow);
                    // The text is copied into game memory for the call and freed once the edit box
                    // has taken it.
                    const GameAddress ansi = host::memory::AllocateText(text);
                    SAMP::Resolve(samp::functions::kEditBoxSetText).Call(editBox, ansi, true);
                    host::memory::Free(ansi);
                }
                else if (task == "probe")
                {
                    const GameAddress chatWindow = SAMP::ReadGlobal(samp::globals::kChatWindow);
                    const GameAddress dialog = SAMP::Resolve(samp::members::kCmdWindowDialog).Read(cmdWindow);
                    // Records the chat window field and one byte of the command window's dialog,
                    // read right after SA:MP's functions have run for the frame.
                    host::sim::trace::Record(
                        {{"type", "probe"},
                         {"field", SAMP::Resolve(samp::members::kChatWindowField).Read(chatWindow)},
                         {"dialog_byte", host::memory::Read<std::uint8_t>(dialog + 19)}});
                }
            });
        };
        return glue;
    }

    json Task(const std::string& task, const std::string& text = "")
    {
        // The task name goes under "text" and its argument under "posts", which are the keys the
        // scenario reads.
        return {{"post_task", {{"text", task}, {"posts", text}}}};
    }

    // What SA:MP puts into its edit box shows in the input line: cut to 720
    // bytes of UTF-8, and sent as it stands.
    TEST(ChatWindowScenario, TextSampPutsIntoItsEditBoxBecomesTheInput)
    {
        // 800 single-byte characters, more than the input keeps.
        const std::string ansiLong(800, 'a');
        const SimRun run(json{{"trace_draw", true},
                              {"steps", Steps({Frames(1), {{"open_chat", true}}, Frames(2),
                                               Task("set text", "\xCF\xF0\xE8\xE2\xE5\xF2"), Frames(1),
                                               {{"key", kEnter}}, Frames(1), {{"open_chat", true}}, Frames(2),
                                               Task("set text", ansiLong), Frames(1), {{"key", kEnter}},
                                               Frames(1)})}},
                         SampGlue());
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<std::string> sent = SentToSamp(run);
        // One line is sent for each Enter. The second is cut to 720 bytes.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0], "Привет");
        EXPECT_EQ(sent[1], std::string(720, 'a'));
    }

    // After SA:MP's own functions, the fields the chat window clears are 0;
    // SA:MP's chat object is prepared before each drawing.
    TEST(ChatWindowScenario, FieldsAreClearedAfterSampsFunctions)
    {
        // Three frames in all, with the probe posted between the second and third.
        const SimRun run(json{{"steps", Steps({Frames(1), {{"open_chat", true}}, Frames(1), Task("probe"),
                                               Frames(1)})}},
                         SampGlue());
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<json> probes = run.Records("probe");
        ASSERT_EQ(probes.size(), 1u);
        EXPECT_EQ(probes[0]["field"], 0) << "SA:MP sets it to 1 each frame";
        EXPECT_EQ(probes[0]["dialog_byte"], 0) << "SA:MP's open sets it to 1";
        const std::vector<json> prepared = run.Records("samp_chat_prepare");
        // One prepare call a frame, so three frames give three calls. The first is made with
        // argument 0.
        ASSERT_EQ(prepared.size(), 3u) << "one a frame";
        EXPECT_EQ(prepared[0]["argument"], 0);
        EXPECT_TRUE(run.Records("samp_chat_draw").empty()) << "SA:MP's own chat is not drawn";
    }

    // Without SA:MP's chat window a line is still the client's, and is not
    // passed on to SA:MP. The chat's display mode sets its opacity.
    TEST(ChatWindowScenario, LinesWithoutSampsChatWindowAndTheDisplayModes)
    {
        // The page-size command runs while SA:MP's chat window is missing, so its range message
        // has nowhere to go in SA:MP. The window then returns, and mode 1 is set before the lines
        // are drawn.
        const SimRun run(json{{"trace_draw", true},
                              {"steps", {Frames(1), {{"samp_chat_window", false}}, {{"chat", "/pagesize 0"}},
                                         {{"samp_chat_window", true}}, {{"chat_mode", 1}}, Frames(25)}}});
        ASSERT_EQ(run.ExitCode(), 0);
        // The range message was not passed on to SA:MP's log, even after its chat window came
        // back.
        EXPECT_TRUE(run.Records("samp_chat_line").empty());
        bool drawn = false;
        for (const json& text : LastFrameTexts(run))
        {
            if (text["text"] == " Введите число от 1 до 20")
            {
                drawn = true;
                // Light mode: 0.45 of full opacity.
                EXPECT_EQ(text["colour"], "#88AA6273");
            }
        }
        EXPECT_TRUE(drawn);

        const SimRun off(json{{"trace_draw", true},
                              {"steps", {Frames(1), ServerChat("hidden"), {{"chat_mode", 0}}, Frames(25)}}});
        ASSERT_EQ(off.ExitCode(), 0);
        // Mode 0: at no opacity the lines are not drawn at all.
        EXPECT_FALSE(Drawn(off, "hidden"));
        // One frame plus 25 gives 26 presents, so frames still run even when no lines are drawn.
        EXPECT_EQ(off.Records("present").size(), 26u);
    }
}
