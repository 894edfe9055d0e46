/*
 * Tests the Logger singleton through the LOG_* macros. Each line goes three ways: to a file as a
 * plain line led by a microsecond stamp, to standard output with the stamp wrapped in ANSI colour
 * escapes, and to an optional observer. The observer gets the level, message, source file, line
 * and both renderings. Tests that use LogCapture read back what reached the file through FilePath
 * and Lines. The cases cover stamp formatting, whole lines under concurrent threads, failing
 * writes, and re-entry from the observer: nested lines, replacing the observer, and ending the
 * logger. FinishesInTime turns a would-be deadlock into an abort.
 */
#include "Shared/Public/Logger.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <sstream>
#include <system_error>
#include <thread>

namespace
{
    using namespace std::chrono_literals;

    std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Thread t logs `lines` lines "thread t line i " and 40 times the letter
    // 'a' + t, all threads at once.
    void LogFromThreads(int threadCount, int lines)
    {
        // Thread t repeats the letter 'a' + t, so the regexes below can tell up to four threads
        // apart by letter.
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
        {
            threads.emplace_back([t, lines] {
                for (int i = 0; i < lines; ++i)
                {
                    LOG_INFO("thread {} line {} {}", t, i, std::string(40, static_cast<char>('a' + t)));
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
    }

    TEST(Logger, StampHasSixFractionalDigits)
    {
        struct Case
        {
            std::chrono::microseconds time;
            const char* stamp;
        };
        // A stamp is HH:MM:SS followed by six digits of microseconds, zero-padded: 9h 5min 3s 42us
        // becomes 09:05:03.000042.
        const Case cases[] = {
            {9h + 5min + 3s + 42us, "[09:05:03.000042]"},
            {0us, "[00:00:00.000000]"},
            {23h + 59min + 59s + 999999us, "[23:59:59.999999]"},
            {14h + 3min + 7s + 123456us, "[14:03:07.123456]"},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Logger::FormatStamp(c.time), c.stamp);
        }
    }

    TEST(Logger, StampOfATimeOutsideTheDayIsWrittenLikeAnyDuration)
    {
        struct Case
        {
            std::chrono::microseconds time;
            const char* stamp;
        };
        // Hours wrap at 24 and negative times get a leading minus. microseconds::max() is
        // 2562047788 h 54 s 775807 us, and 2562047788 mod 24 = 4, so the stamp is 04:00:54.775807.
        const Case cases[] = {
            {24h, "[00:00:00.000000]"},
            {25h + 1s + 5us, "[01:00:01.000005]"},
            {-1s - 7us, "[-00:00:01.000007]"},
            {std::chrono::microseconds::max(), "[04:00:54.775807]"},
            {std::chrono::microseconds::min() + 1us, "[-04:00:54.775807]"},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Logger::FormatStamp(c.time), c.stamp);
        }
    }

    TEST(Logger, WritesPlainLineToFileAndColouredLineToConsoleAndObserver)
    {
        LogCapture capture;
        std::string plain;
        std::string console;
        LogLevel seenLevel{};
        std::string seenFile;
        int seenLine = 0;
        // The observer receives the level, message, source file, line, plain line and console
        // line, in that order.
        Singleton<Logger>::Get().SetCallback([&](LogLevel level, std::string_view, const char* file, int line,
                                                 std::string_view plainLine, std::string_view consoleLine) {
            seenLevel = level;
            seenFile = file;
            seenLine = line;
            plain = plainLine;
            console = consoleLine;
        });

        testing::internal::CaptureStdout();
        // Taken on the line just above the macro, so it equals the macro's own line.
        const int line = __LINE__ + 1;
        // The {:?} spec writes the string quoted with its inner quotes escaped, as message below
        // shows.
        LOG_WARNING("value {} of {:?}", 7, "say \"hi\"");
        const std::string out = testing::internal::GetCapturedStdout();

        const std::string message = "value 7 of \"say \\\"hi\\\"\"";
        // 17 is the width of "[HH:MM:SS.ffffff]": 1 + 8 + 1 + 6 + 1; a single space separates the
        // stamp from the message.
        ASSERT_EQ(plain.size(), 17 + 1 + message.size());
        EXPECT_TRUE(std::regex_match(plain.substr(0, 17), std::regex(R"(\[\d\d:\d\d:\d\d\.\d{6}\])")));
        EXPECT_EQ(plain.substr(17), " " + message);
        // The console wraps only the stamp in escapes, 90 for grey and 39 to reset the foreground
        // colour.
        EXPECT_EQ(console, "\x1b[90m" + plain.substr(0, 17) + "\x1b[39m " + message);
        EXPECT_EQ(out, console + "\n");
        EXPECT_EQ(seenLevel, LogLevel::Warning);
        EXPECT_EQ(seenFile, "Tests/Unit/Shared/LoggerTests.cpp");
        EXPECT_EQ(seenLine, line);

        // Flushed at once: the file holds the line while the logger is still open.
        EXPECT_EQ(ReadFile(capture.FilePath()), plain + "\n");
    }

    TEST(Logger, ConcurrentLinesNeverInterleave)
    {
        LogCapture capture;
        testing::internal::CaptureStdout();
        constexpr int kThreads = 4;
        constexpr int kLines = 250;
        LogFromThreads(kThreads, kLines);
        testing::internal::GetCapturedStdout();

        std::istringstream file(ReadFile(capture.FilePath()));
        // A stamp, the thread digit, then one letter repeated 40 times through the back-reference;
        // any line mixed with another thread's text fails the match.
        const std::regex pattern(R"(\[\d\d:\d\d:\d\d\.\d{6}\] thread (\d) line \d+ ([a-d])\2{39})");
        std::string line;
        int count = 0;
        while (std::getline(file, line))
        {
            ++count;
            EXPECT_TRUE(std::regex_match(line, pattern)) << line;
        }
        // Both the file and the capture must hold every one of the 1000 lines, so no line was lost
        // or split in two.
        EXPECT_EQ(count, kThreads * kLines);
        EXPECT_EQ(capture.Lines().size(), static_cast<std::size_t>(kThreads * kLines));
    }

    TEST(Logger, WriteFailureLosesTheLineAndNothingElse)
    {
        // Every write to /dev/full fails with "no space left on device".
        Singleton<Logger>::Initialize(std::string("/dev/full"));
        std::vector<std::string> observed;
        Singleton<Logger>::Get().SetCallback(
            [&](LogLevel, std::string_view message, const char*, int, std::string_view, std::string_view) {
                observed.emplace_back(message);
            });
        testing::internal::CaptureStdout();
        // A failing file write must not throw out of the macro.
        EXPECT_NO_THROW(LOG_INFO("lost"));
        EXPECT_NO_THROW(LOG_INFO("lost too"));
        const std::string out = testing::internal::GetCapturedStdout();
        Singleton<Logger>::Get().SetCallback(nullptr);
        Singleton<Logger>::Terminate();

        // The observer and the console still get both lines; only the file write was lost.
        EXPECT_EQ(observed, (std::vector<std::string>{"lost", "lost too"}));
        EXPECT_NE(out.find("\x1b[39m lost\n"), std::string::npos) << out;
        EXPECT_NE(out.find("\x1b[39m lost too\n"), std::string::npos) << out;
    }

    // Runs `work` on its own thread and fails the whole test program if it has
    // not finished in time: a deadlocked logger cannot be recovered.
    void FinishesInTime(const std::function<void()>& work)
    {
        // The worker sets the promise when work returns, so waiting on the future bounds the wait
        // at 10 seconds.
        std::promise<void> done;
        std::future<void> finished = done.get_future();
        std::thread thread([&] {
            work();
            done.set_value();
        });
        // Returning here would destroy a thread that is still joinable, which calls
        // std::terminate, and the stuck thread still refers to done and work, so aborting is the
        // only way out.
        if (finished.wait_for(10s) != std::future_status::ready)
        {
            // Standard output may be captured by the test: say it on stderr.
            std::fputs("FAILED: the logger is deadlocked\n", stderr);
            std::abort();
        }
        thread.join();
    }

    TEST(Logger, LineLoggedWhileWritingALineIsWrittenAtOnce)
    {
        // As when a crash raised in the observer logs its report: the same
        // thread logs again while it holds the logger's lock.
        LogCapture capture;
        std::vector<std::string> observed;
        Singleton<Logger>::Get().SetCallback(
            [&](LogLevel, std::string_view message, const char*, int, std::string_view, std::string_view) {
                observed.emplace_back(message);
                // Logs again on the same thread from inside the observer, while the outer line is
                // still being written.
                LOG_CRITICAL("nested under {}", message);
            });
        testing::internal::CaptureStdout();
        FinishesInTime([] { LOG_INFO("outer"); });
        const std::string out = testing::internal::GetCapturedStdout();
        Singleton<Logger>::Get().SetCallback(nullptr);

        // The nested line reaches both sinks, ahead of the line being written;
        // it is not offered to the observer again, which ends the recursion.
        EXPECT_EQ(observed, std::vector<std::string>{"outer"});
        std::istringstream file(ReadFile(capture.FilePath()));
        std::string first, second, extra;
        ASSERT_TRUE(std::getline(file, first));
        ASSERT_TRUE(std::getline(file, second));
        EXPECT_FALSE(std::getline(file, extra)) << extra;
        // substr(17) drops the stamp and leaves the space and message.
        EXPECT_EQ(first.substr(17), " nested under outer");
        EXPECT_EQ(second.substr(17), " outer");
        const std::size_t nested = out.find("\x1b[39m nested under outer\n");
        EXPECT_NE(nested, std::string::npos) << out;
        EXPECT_LT(nested, out.find("\x1b[39m outer\n")) << out;
    }

    TEST(Logger, ObserverMayReplaceItselfWhileItRuns)
    {
        LogCapture capture;
        std::vector<std::string> first, second;
        const auto recordInto = [](std::vector<std::string>& lines) {
            return [&lines](LogLevel, std::string_view message, const char*, int, std::string_view,
                            std::string_view) { lines.emplace_back(message); };
        };
        Singleton<Logger>::Get().SetCallback([&](LogLevel, std::string_view message, const char*, int,
                                                 std::string_view, std::string_view) {
            first.emplace_back(message);
            // Replaces the observer from inside itself: "one" reaches only first, and "two"
            // reaches only the new observer.
            Singleton<Logger>::Get().SetCallback(recordInto(second));
        });
        testing::internal::CaptureStdout();
        FinishesInTime([] {
            LOG_INFO("one");
            LOG_INFO("two");
        });
        testing::internal::GetCapturedStdout();
        Singleton<Logger>::Get().SetCallback(nullptr);

        EXPECT_EQ(first, std::vector<std::string>{"one"});
        EXPECT_EQ(second, std::vector<std::string>{"two"});
    }

    TEST(Logger, ObserverMayEndTheLoggerWhileItRuns)
    {
        // As when a crash report raised in the observer ends the process: the
        // shutdown on the same thread terminates the logger.
        LogCapture capture;
        LOG_INFO("before");
        Singleton<Logger>::Get().SetCallback(
            [](LogLevel, std::string_view, const char*, int, std::string_view, std::string_view) {
                // Terminates the logger from inside its own observer on the logging thread.
                Singleton<Logger>::Terminate();
            });
        testing::internal::CaptureStdout();
        FinishesInTime([] { LOG_INFO("last"); });
        const std::string out = testing::internal::GetCapturedStdout();

        EXPECT_FALSE(Singleton<Logger>::IsInitialized());
        // The file was closed under the line, which still reached the console.
        const std::string file = ReadFile(capture.FilePath());
        EXPECT_NE(file.find("] before\n"), std::string::npos) << file;
        EXPECT_EQ(file.find("last"), std::string::npos) << file;
        EXPECT_NE(out.find("\x1b[39m last\n"), std::string::npos) << out;
    }

    TEST(Logger, NestedLinesKeepTheLinesOfOtherThreadsWhole)
    {
        LogCapture capture;
        // Lines of thread 0 log a nested line from the observer.
        Singleton<Logger>::Get().SetCallback(
            [](LogLevel, std::string_view message, const char*, int, std::string_view, std::string_view) {
                // Only thread 0's lines nest, so the file holds 3 * 200 lines plus one nested line
                // per thread-0 line: (3 + 1) * 200 = 800.
                if (message.starts_with("thread 0 "))
                {
                    LOG_ERROR("inner of {}", message);
                }
            });
        testing::internal::CaptureStdout();
        constexpr int kThreads = 3;
        constexpr int kLines = 200;
        FinishesInTime([] { LogFromThreads(kThreads, kLines); });
        testing::internal::GetCapturedStdout();
        Singleton<Logger>::Get().SetCallback(nullptr);

        // Every line is whole, and each nested line comes right before the
        // line that caused it: no other thread wrote in between.
        std::istringstream file(ReadFile(capture.FilePath()));
        const std::regex pattern(R"(\[\d\d:\d\d:\d\d\.\d{6}\] (inner of )?thread (\d) line \d+ ([a-c])\3{39})");
        std::string line;
        std::string expectedNext;
        int count = 0;
        while (std::getline(file, line))
        {
            ++count;
            EXPECT_TRUE(std::regex_match(line, pattern)) << line;
            if (!expectedNext.empty())
            {
                EXPECT_EQ(line.substr(17), expectedNext);
            }
            const std::string_view inner = " inner of ";
            // After "inner of X" the next line must be X itself, so expectedNext holds " X"; after
            // any other line it is cleared.
            expectedNext = line.substr(17, inner.size()) == inner ? " " + line.substr(17 + inner.size()) : "";
        }
        EXPECT_EQ(count, (kThreads + 1) * kLines);
    }

    TEST(Logger, UnopenableFileFailsInitialize)
    {
        TempDir dir;
        // The missing directory means the file cannot be created, so Initialize throws
        // std::system_error.
        EXPECT_THROW(Singleton<Logger>::Initialize((dir.Path() / "missing" / "client.log").string()),
                     std::system_error);
        // The failed Initialize leaves the singleton marked initialised.
        Singleton<Logger>::Terminate();
        EXPECT_FALSE(Singleton<Logger>::IsInitialized());
    }
}
