#pragma once

#include "Shared/Public/LogLevel.h"
#include "Shared/Public/Singleton.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

class LogLine;

// Writes every diagnostic line of the system to the console and to the log
// file, and offers each line to one observer. Every line is flushed to the
// file at once so that the log is complete when the game crashes.
//
// Lines from different threads are written one at a time. The crash handler
// relies on more: a line the file does not take (a full disk) is lost without
// disturbing the caller; and a thread that is already writing a line (and is
// in the observer, or in a crash report raised there) never waits for itself:
// its own lines are written at once, and it may replace the observer or end
// the logger, as the shutdown after a crash report does.
class Logger
{
    friend class Singleton<Logger>;

public:
    using Observer = std::function<void(LogLevel level, std::string_view message, const char* file, int line,
                                        std::string_view plainLine, std::string_view consoleLine)>;

    static constexpr std::size_t kFileBufferSize = 32768;

    void Log(LogLevel level, std::string_view message, const char* file, int line);
    void SetCallback(Observer observer);

    // "[HH:MM:SS.ffffff]" for a local time of day.
    static std::string FormatStamp(std::chrono::microseconds timeOfDay);

private:
    Logger() = default;

    void Initialize(const std::string& path);
    void Terminate();

    class LineWriter;

    // Whether the calling thread is writing a line, and so holds mutex_.
    bool IsWritingThread() const noexcept;
    void WriteToSinks(LogLevel level, std::string_view message, const LogLine& line);
    void WriteToFile(std::string_view text) noexcept;
    void CloseFile() noexcept;

    std::mutex mutex_;
    // The thread that holds mutex_ while it writes a line; no thread otherwise.
    std::atomic<std::thread::id> writer_;
    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> fileBuffer_;
    Observer observer_;
    // An observer set by the writing thread, which takes over when its line is
    // done: the running observer is not destroyed under itself.
    std::optional<Observer> nextObserver_;
};

#define VLM_LOG(level, ...) ::Singleton<::Logger>::Get().Log(level, ::fmt::format(__VA_ARGS__), __FILE__, __LINE__)
#define LOG_TRACE(...) VLM_LOG(::LogLevel::Trace, __VA_ARGS__)
#define LOG_DEBUG(...) VLM_LOG(::LogLevel::Debug, __VA_ARGS__)
#define LOG_INFO(...) VLM_LOG(::LogLevel::Info, __VA_ARGS__)
#define LOG_WARNING(...) VLM_LOG(::LogLevel::Warning, __VA_ARGS__)
#define LOG_ERROR(...) VLM_LOG(::LogLevel::Error, __VA_ARGS__)
#define LOG_CRITICAL(...) VLM_LOG(::LogLevel::Critical, __VA_ARGS__)
