#include "Host/Public/Files.h"
#include "Ratios.h"
#include "Shared/Public/Logger.h"
#include "Support/TempDir.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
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

    // The logger's two sinks fed by hand with the bytes of the same line: the
    // coloured line and a line feed on standard output, as the console sink
    // prints it, and the plain line with its line feed written to a file opened
    // and buffered the way the logger opens its file, flushed after the line.
    void BM_ConsoleAndFileLine(benchmark::State& state)
    {
        TempDir dir;
        QuietStdout quiet;
        std::FILE* file = host::files::OpenSharedForWriting((dir.Path() / "plain.log").string());
        std::vector<char> buffer(Logger::kFileBufferSize);
        std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
        const std::string stamp = "[09:05:03.000042]";
        const std::string consoleLine = "\x1b[90m" + stamp + "\x1b[39m " + kMessage;
        const std::string plainLine = stamp + " " + kMessage + "\n";
        for (auto _ : state)
        {
            std::fwrite(consoleLine.data(), 1, consoleLine.size(), stdout);
            std::fputc('\n', stdout);
            std::fwrite(plainLine.data(), 1, plainLine.size(), file);
            std::fflush(file);
        }
        std::fclose(file);
    }

    BENCHMARK(BM_LoggerLog);
    BENCHMARK(BM_ConsoleAndFileLine);
    RegisterRatio logRatio{"Logger::Log vs the same bytes written to the console and the flushed file",
                           "BM_LoggerLog", "BM_ConsoleAndFileLine"};
}
