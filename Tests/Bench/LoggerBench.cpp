#include "Ratios.h"
#include "Shared/Public/Logger.h"
#include "Support/TempDir.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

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

    // The bytes of one plain log line written and flushed by hand.
    void BM_FwriteFlush(benchmark::State& state)
    {
        TempDir dir;
        std::FILE* file = std::fopen((dir.Path() / "plain.log").c_str(), "w");
        std::vector<char> buffer(Logger::kFileBufferSize);
        std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
        const std::string line = "[09:05:03.000042] " + kMessage + "\n";
        for (auto _ : state)
        {
            std::fwrite(line.data(), 1, line.size(), file);
            std::fflush(file);
        }
        std::fclose(file);
    }

    BENCHMARK(BM_LoggerLog);
    BENCHMARK(BM_FwriteFlush);
    RegisterRatio logRatio{"Logger::Log (flushed line) vs fwrite+fflush of the same bytes", "BM_LoggerLog",
                           "BM_FwriteFlush"};
}
