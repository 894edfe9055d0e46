#include "Host/Public/Console.h"
#include "Host/Public/Files.h"
#include "Ratios.h"
#include "Shared/Public/Logger.h"
#include "Support/TempDir.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    // Sends the console half of the log to /dev/null while a benchmark runs,
    // so the report on standard output stays readable.
    class QuietStdout
    {
    public:
        QuietStdout()
        {
            std::fflush(stdout);
            saved_ = dup(STDOUT_FILENO);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            close(null);
        }

        ~QuietStdout()
        {
            std::fflush(stdout);
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }

    private:
        int saved_ = -1;
    };

    const std::string kMessage = "Initializing singleton of type class ChatCommands";

    void BM_LoggerLog(benchmark::State& state)
    {
        TempDir dir;
        QuietStdout quiet;
        Singleton<Logger>::Initialize((dir.Path() / "client.log").string());
        Logger& logger = Singleton<Logger>::Get();
        for (auto _ : state)
        {
            logger.Log(LogLevel::Info, kMessage, __FILE__, __LINE__);
        }
        Singleton<Logger>::Terminate();
    }

    // A file opened and buffered the way the logger opens its log file.
    class PlainFile
    {
    public:
        explicit PlainFile(const std::filesystem::path& path)
            : file_(host::files::OpenSharedForWriting(path.string())), buffer_(Logger::kFileBufferSize)
        {
            std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
        }

        ~PlainFile()
        {
            std::fclose(file_);
        }

        // The line and its line feed, flushed.
        void WriteLine(const std::string& lineWithLineFeed)
        {
            std::fwrite(lineWithLineFeed.data(), 1, lineWithLineFeed.size(), file_);
            std::fflush(file_);
        }

    private:
        std::FILE* file_;
        std::vector<char> buffer_;
    };

    const std::string kStamp = "[09:05:03.000042]";
    const std::string kConsoleLine = "\x1b[90m" + kStamp + "\x1b[39m " + kMessage;
    const std::string kPlainLine = kStamp + " " + kMessage + "\n";

    // The logger's two sinks given the bytes of the same line: the host's
    // console sink (on the simulated host that also offers the line to the
    // trace), and the file, flushed.
    void BM_LogSinks(benchmark::State& state)
    {
        TempDir dir;
        QuietStdout quiet;
        PlainFile file(dir.Path() / "plain.log");
        for (auto _ : state)
        {
            host::console::WriteLogLine(static_cast<int>(LogLevel::Info), kMessage, kConsoleLine);
            file.WriteLine(kPlainLine);
        }
    }

    // The same bytes written by hand: the coloured line and a line feed on
    // standard output, and the plain line to the file, flushed.
    void BM_StdoutAndFile(benchmark::State& state)
    {
        TempDir dir;
        QuietStdout quiet;
        PlainFile file(dir.Path() / "plain.log");
        for (auto _ : state)
        {
            std::fwrite(kConsoleLine.data(), 1, kConsoleLine.size(), stdout);
            std::fputc('\n', stdout);
            file.WriteLine(kPlainLine);
        }
    }

    BENCHMARK(BM_LoggerLog);
    BENCHMARK(BM_LogSinks);
    BENCHMARK(BM_StdoutAndFile);
    RegisterRatio logRatio{"Logger::Log vs the same line through its console sink and file", "BM_LoggerLog",
                           "BM_LogSinks"};
    RegisterRatio logBytesRatio{"Logger::Log vs the same bytes to stdout and file by hand", "BM_LoggerLog",
                                "BM_StdoutAndFile"};
}
