#pragma once

#include "Shared/Public/LogLevel.h"
#include "Shared/Public/Singleton.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// Writes every diagnostic line of the system to the console and to the log
// file, and offers each line to one observer. Every line is flushed to the
// file at once so that the log is complete when the game crashes.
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

    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> fileBuffer_;
    Observer observer_;
};

#define VLM_LOG(level, ...) ::Singleton<::Logger>::Get().Log(level, ::fmt::format(__VA_ARGS__), __FILE__, __LINE__)
#define LOG_TRACE(...) VLM_LOG(::LogLevel::Trace, __VA_ARGS__)
#define LOG_DEBUG(...) VLM_LOG(::LogLevel::Debug, __VA_ARGS__)
#define LOG_INFO(...) VLM_LOG(::LogLevel::Info, __VA_ARGS__)
#define LOG_WARNING(...) VLM_LOG(::LogLevel::Warning, __VA_ARGS__)
#define LOG_ERROR(...) VLM_LOG(::LogLevel::Error, __VA_ARGS__)
#define LOG_CRITICAL(...) VLM_LOG(::LogLevel::Critical, __VA_ARGS__)
