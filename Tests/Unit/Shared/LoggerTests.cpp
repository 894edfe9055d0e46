#include "Shared/Public/Logger.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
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

    TEST(Logger, StampHasSixFractionalDigits)
    {
        struct Case
        {
            std::chrono::microseconds time;
            const char* stamp;
        };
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

    TEST(Logger, WritesPlainLineToFileAndColouredLineToConsoleAndObserver)
    {
        LogCapture capture;
        std::string plain;
        std::string console;
        LogLevel seenLevel{};
        std::string seenFile;
        int seenLine = 0;
        Singleton<Logger>::Get().SetCallback([&](LogLevel level, std::string_view, const char* file, int line,
                                                 std::string_view plainLine, std::string_view consoleLine) {
            seenLevel = level;
            seenFile = file;
            seenLine = line;
            plain = plainLine;
            console = consoleLine;
        });

        testing::internal::CaptureStdout();
        const int line = __LINE__ + 1;
        LOG_WARNING("value {} of {:?}", 7, "say \"hi\"");
        const std::string out = testing::internal::GetCapturedStdout();

        const std::string message = "value 7 of \"say \\\"hi\\\"\"";
        ASSERT_EQ(plain.size(), 17 + 1 + message.size());
        EXPECT_TRUE(std::regex_match(plain.substr(0, 17), std::regex(R"(\[\d\d:\d\d:\d\d\.\d{6}\])")));
        EXPECT_EQ(plain.substr(17), " " + message);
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
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back([t] {
                for (int i = 0; i < kLines; ++i)
                {
                    LOG_INFO("thread {} line {} {}", t, i, std::string(40, static_cast<char>('a' + t)));
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        testing::internal::GetCapturedStdout();

        std::istringstream file(ReadFile(capture.FilePath()));
        const std::regex pattern(R"(\[\d\d:\d\d:\d\d\.\d{6}\] thread (\d) line \d+ ([a-d])\2{39})");
        std::string line;
        int count = 0;
        while (std::getline(file, line))
        {
            ++count;
            EXPECT_TRUE(std::regex_match(line, pattern)) << line;
        }
        EXPECT_EQ(count, kThreads * kLines);
        EXPECT_EQ(capture.Lines().size(), static_cast<std::size_t>(kThreads * kLines));
    }

    TEST(Logger, WriteFailureRaisesToTheCaller)
    {
        Singleton<Logger>::Initialize(std::string("/dev/full"));
        testing::internal::CaptureStdout();
        try
        {
            LOG_INFO("lost");
            ADD_FAILURE() << "a line written to a full device must raise";
        }
        catch (const std::system_error& e)
        {
            EXPECT_EQ(std::string(e.what()).rfind("cannot write to file", 0), 0u) << e.what();
        }
        testing::internal::GetCapturedStdout();
        Singleton<Logger>::Terminate();
    }

    TEST(Logger, UnopenableFileFailsInitialize)
    {
        TempDir dir;
        EXPECT_THROW(Singleton<Logger>::Initialize((dir.Path() / "missing" / "client.log").string()),
                     std::system_error);
        // The failed Initialize leaves the singleton marked initialised.
        Singleton<Logger>::Terminate();
        EXPECT_FALSE(Singleton<Logger>::IsInitialized());
    }
}
