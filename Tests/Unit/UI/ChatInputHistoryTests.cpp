/*
 * Tests ChatInputHistory, which keeps sent chat lines newest first, lets Up and Down browse them,
 * and uses Save and Load to keep them in a text file. Up takes the typed text as a draft when
 * browsing starts and steps to older lines. Down steps back and ends on that draft once, and Index
 * is -1 while not browsing. Load appends a file's non-empty lines after those already held, up to
 * kLoadLimit, and logs a missing or unreadable file instead of throwing; Save throws on failure.
 * Files are written and read in binary, so line ends and invalid bytes reach Load exactly.
 */
#include "Client/Private/UI/Chat/ChatInputHistory.h"

#include "Host/Public/Files.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace
{
    // The UTF-8 form of U+FFFD. Load puts one copy in place of each invalid byte, so "\xFF\xFE"
    // turns into two copies.
    const std::string kReplacement = "\xEF\xBF\xBD";

    std::deque<std::string> Lines(std::initializer_list<const char*> lines)
    {
        return std::deque<std::string>(lines.begin(), lines.end());
    }

    void WriteFile(const std::filesystem::path& file, const std::string& content)
    {
        std::ofstream(file, std::ios::binary) << content;
    }

    std::string ReadFile(const std::filesystem::path& file)
    {
        std::ifstream stream(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    // A history that was sent "one", "two", "three" in that order.
    ChatInputHistory ThreeLines()
    {
        // Each Push puts its line at the front, so Entries reads three, two, one.
        ChatInputHistory history;
        history.Push("one");
        history.Push("two");
        history.Push("three");
        return history;
    }

    TEST(ChatInputHistoryTest, UpWithAnEmptyHistoryChangesNothing)
    {
        ChatInputHistory history;
        // With nothing to show, Up neither starts browsing nor keeps the typed text as a draft.
        EXPECT_EQ(history.Up("typed"), std::nullopt);
        EXPECT_EQ(history.Index(), -1);
        EXPECT_EQ(history.Draft(), "");
        EXPECT_EQ(history.Down(), std::nullopt);
        EXPECT_EQ(history.Index(), -1);
    }

    TEST(ChatInputHistoryTest, BrowsingWalksTheLinesAndEndsOnTheDraft)
    {
        struct Step
        {
            // 'U' for Up with `current`, 'D' for Down.
            char key;
            // The text in the input box passed to Up; Down ignores it.
            const char* current;
            // What the key returns; nullopt when there is nothing to show.
            std::optional<std::string> shown;
            // The expected index after the key: 0 is the newest line and -1 means not browsing.
            std::ptrdiff_t index;
        };
        struct Case
        {
            const char* name;
            std::vector<Step> steps;
        };
        // Up past the oldest line returns nullopt and stays at index 2. Up while already browsing
        // ignores its text, so "edited" is lost. Down at -1 returns nullopt, so each browse hands
        // the draft back only once.
        const std::vector<Case> cases = {
            {"up up down down",
             {{'U', "draft", "three", 0}, {'U', "", "two", 1}, {'D', "", "three", 0}, {'D', "", "draft", -1}}},
            {"down while not browsing", {{'D', "", std::nullopt, -1}, {'U', "x", "three", 0}}},
            {"up past the oldest line",
             {{'U', "d", "three", 0},
              {'U', "", "two", 1},
              {'U', "", "one", 2},
              {'U', "", std::nullopt, 2},
              {'D', "", "two", 1}}},
            {"the draft is taken only when browsing starts",
             {{'U', "first", "three", 0}, {'U', "edited", "two", 1}, {'D', "", "three", 0}, {'D', "", "first", -1}}},
            {"the draft comes back once",
             {{'U', "d", "three", 0}, {'D', "", "d", -1}, {'D', "", std::nullopt, -1}, {'U', "e", "three", 0},
              {'D', "", "e", -1}}},
        };
        for (const Case& c : cases)
        {
            ChatInputHistory history = ThreeLines();
            for (std::size_t i = 0; i < c.steps.size(); ++i)
            {
                const Step& step = c.steps[i];
                const std::optional<std::string> shown = step.key == 'U' ? history.Up(step.current) : history.Down();
                EXPECT_EQ(shown, step.shown) << c.name << ", step " << i;
                EXPECT_EQ(history.Index(), step.index) << c.name << ", step " << i;
            }
            // Browsing never changes the stored lines.
            EXPECT_EQ(history.Entries(), Lines({"three", "two", "one"})) << c.name;
        }
    }

    TEST(ChatInputHistoryTest, PushEndsBrowsingAndDropsTheDraft)
    {
        ChatInputHistory history = ThreeLines();
        ASSERT_EQ(history.Up("draft"), "three");
        ASSERT_EQ(history.Up(""), "two");

        // Push resets the index to -1 and clears the draft, so the next Down shows nothing.
        history.Push("four");
        EXPECT_EQ(history.Index(), -1);
        EXPECT_EQ(history.Draft(), "");
        EXPECT_EQ(history.Down(), std::nullopt);
        EXPECT_EQ(history.Up("new draft"), "four");
        EXPECT_EQ(history.Down(), "new draft");
        EXPECT_EQ(history.Entries(), Lines({"four", "three", "two", "one"}));
    }

    TEST(ChatInputHistoryTest, SavedFileHoldsTheLinesNewestFirstAndLoadsBack)
    {
        const TempDir dir;
        const std::filesystem::path file = dir.Path() / "chat_recall.txt";
        // A longer old file is replaced as a whole.
        WriteFile(file, std::string(1000, 'x'));

        // Lines are written newest first, each followed by a newline. The file is truncated, so
        // none of the 1000 x's remain.
        ThreeLines().Save(file);
        EXPECT_EQ(ReadFile(file), "three\ntwo\none\n");

        const LogCapture log;
        ChatInputHistory loaded;
        loaded.Load(file);
        // Load reads in file order and appends, so a saved file loads back in the same
        // newest-first order.
        EXPECT_EQ(loaded.Entries(), Lines({"three", "two", "one"}));
        EXPECT_EQ(loaded.Up(""), "three");
        // A successful load logs nothing.
        EXPECT_TRUE(log.Messages().empty());
    }

    TEST(ChatInputHistoryTest, LoadTakesNonEmptyLinesInFileOrder)
    {
        const std::string longLine(100000, 'L');
        struct Case
        {
            const char* name;
            std::string content;
            std::deque<std::string> expected;
        };
        // Lines split on \n, and a trailing \r is dropped. Empty lines are skipped, but lines
        // holding only spaces are kept. There is no length cap, as the 100000-character line
        // shows.
        const std::vector<Case> cases = {
            {"empty file", "", {}},
            {"blank lines skipped", "\n\na\n\n\nb\n\n", Lines({"a", "b"})},
            {"no final newline", "a\nb", Lines({"a", "b"})},
            {"Windows line ends", "a\r\nb\r\n\r\nc", Lines({"a", "b", "c"})},
            {"spaces are text", " \n a b \n", Lines({" ", " a b "})},
            {"UTF-8 kept", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n", Lines({"Привет"})},
            {"invalid UTF-8 replaced",
             "\xFF\xFE\nok\xFF ok\n\xD0\x9F\xFF\n",
             {kReplacement + kReplacement, "ok" + kReplacement + " ok", "\xD0\x9F" + kReplacement}},
            {"a very long line", longLine + "\nshort", {longLine, "short"}},
        };
        for (const Case& c : cases)
        {
            const TempDir dir;
            const std::filesystem::path file = dir.Path() / "chat_recall.txt";
            WriteFile(file, c.content);
            const LogCapture log;
            ChatInputHistory history;
            history.Load(file);
            EXPECT_EQ(history.Entries(), c.expected) << c.name;
            EXPECT_TRUE(log.Messages().empty()) << c.name;
        }
    }

    TEST(ChatInputHistoryTest, LoadStopsWhenTheLimitIsHeld)
    {
        const TempDir dir;
        const std::filesystem::path file = dir.Path() / "chat_recall.txt";
        std::string content;
        for (int line = 0; line < 250; ++line)
        {
            content += "line " + std::to_string(line) + "\n";
        }
        WriteFile(file, content);

        ChatInputHistory fresh;
        fresh.Load(file);
        ASSERT_EQ(fresh.Entries().size(), ChatInputHistory::kLoadLimit);
        EXPECT_EQ(fresh.Entries().front(), "line 0");
        EXPECT_EQ(fresh.Entries().back(), "line 199");

        // Lines already held count towards the limit.
        ChatInputHistory holding = ThreeLines();
        holding.Load(file);
        ASSERT_EQ(holding.Entries().size(), ChatInputHistory::kLoadLimit);
        EXPECT_EQ(holding.Entries()[0], "three");
        EXPECT_EQ(holding.Entries()[3], "line 0");
        EXPECT_EQ(holding.Entries().back(), "line 196");
    }

    TEST(ChatInputHistoryTest, AMissingFileIsNotedAndChangesNothing)
    {
        const TempDir dir;
        const LogCapture log;
        ChatInputHistory history = ThreeLines();
        // A missing file logs one Info line and is not treated as an error.
        history.Load(dir.Path() / "absent.txt");

        EXPECT_EQ(history.Entries(), Lines({"three", "two", "one"}));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Info);
        EXPECT_EQ(log.Lines()[0].message, "Chat recall file does not exist");
    }

    TEST(ChatInputHistoryTest, AnUnreadableFileIsWarnedAboutAndChangesNothing)
    {
        const TempDir dir;
        const std::filesystem::path folder = dir.Path() / "chat_recall.txt";
        // A directory at the file's path makes it unreadable, and the warning names that path.
        std::filesystem::create_directory(folder);
        const LogCapture log;
        ChatInputHistory history = ThreeLines();
        history.Load(folder);

        EXPECT_EQ(history.Entries(), Lines({"three", "two", "one"}));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
        EXPECT_NE(log.Lines()[0].message.find("chat_recall.txt"), std::string::npos) << log.Lines()[0].message;
    }

    TEST(ChatInputHistoryTest, AFailedSaveThrowsAndKeepsTheHistory)
    {
        const TempDir dir;
        const std::filesystem::path folder = dir.Path() / "chat_recall.txt";
        // A directory at the target path makes the write fail.
        std::filesystem::create_directory(folder);
        ChatInputHistory history = ThreeLines();
        ASSERT_EQ(history.Up("draft"), "three");

        // Save throws host::files::WriteError and leaves the directory in place.
        EXPECT_THROW(history.Save(folder), host::files::WriteError);
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_EQ(history.Entries(), Lines({"three", "two", "one"}));
        // Browsing state survives the failed save: the index stays on the newest line and Down
        // still returns the draft.
        EXPECT_EQ(history.Index(), 0);
        EXPECT_EQ(history.Down(), "draft");
    }
}
