#include "Shared/Public/Logger.h"

#include "Host/Public/Clock.h"
#include "Host/Public/Console.h"
#include "Host/Public/Files.h"

#include <fmt/chrono.h>
#include <fmt/os.h>

#include <cerrno>

namespace
{
    constexpr std::string_view kConsoleStampColour = "\x1b[90m";
    constexpr std::string_view kConsoleColourReset = "\x1b[39m";

    void WriteAll(std::FILE* stream, std::string_view text)
    {
        if (std::fwrite(text.data(), 1, text.size(), stream) != text.size())
        {
            throw fmt::system_error(errno, "cannot write to file");
        }
    }
}

void detail::TraceSingletonLifecycle(std::string_view prefix, std::string_view typeName)
{
    if (Singleton<Logger>::IsInitialized())
    {
        LOG_TRACE("{}{}", prefix, typeName);
    }
}

void Logger::Initialize(const std::string& path)
{
    std::FILE* file = host::files::OpenSharedForWriting(path);
    if (file == nullptr)
    {
        throw fmt::system_error(errno, "cannot open file '{}'", path);
    }
    auto buffer = std::make_unique<char[]>(kFileBufferSize);
    std::setvbuf(file, buffer.get(), _IOFBF, kFileBufferSize);

    std::lock_guard lock(mutex_);
    file_ = file;
    fileBuffer_ = std::move(buffer);
}

void Logger::Terminate()
{
    std::lock_guard lock(mutex_);
    if (file_ != nullptr)
    {
        std::fclose(file_);
        file_ = nullptr;
    }
    fileBuffer_.reset();
}

void Logger::SetCallback(Observer observer)
{
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

std::string Logger::FormatStamp(std::chrono::microseconds timeOfDay)
{
    return fmt::format("[{:%H:%M:%S}]", timeOfDay);
}

void Logger::Log(LogLevel level, std::string_view message, const char* file, int line)
{
    const std::string stamp = FormatStamp(host::clock::LocalTimeOfDay());
    const std::string consoleLine =
        fmt::format("{}{}{} {}", kConsoleStampColour, stamp, kConsoleColourReset, message);
    const std::string plainLine = fmt::format("{} {}", stamp, message);

    std::lock_guard lock(mutex_);
    if (observer_)
    {
        observer_(level, message, file, line, plainLine, consoleLine);
    }

    host::console::WriteLogLine(static_cast<int>(level), message, consoleLine);

    if (file_ == nullptr)
    {
        throw std::runtime_error("Logger has no open log file");
    }
    WriteAll(file_, plainLine);
    WriteAll(file_, "\n");
    if (std::fflush(file_) != 0)
    {
        throw fmt::system_error(errno, "cannot write to file");
    }
}
