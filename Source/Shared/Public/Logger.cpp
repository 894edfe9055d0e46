#include "Shared/Public/Logger.h"

#include "Host/Public/Clock.h"
#include "Host/Public/Console.h"
#include "Host/Public/Files.h"
#include "Shared/Public/LogLine.h"

#include <fmt/os.h>

#include <cerrno>

// Holds the logger's lock for one line and names the calling thread as its
// writer; an observer set meanwhile takes over when the line is done.
class Logger::LineWriter
{
public:
    explicit LineWriter(Logger& logger) : logger_(logger), lock_(logger.mutex_)
    {
        logger_.writer_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }

    ~LineWriter()
    {
        if (logger_.nextObserver_)
        {
            logger_.observer_ = std::move(*logger_.nextObserver_);
            logger_.nextObserver_.reset();
        }
        logger_.writer_.store(std::thread::id(), std::memory_order_relaxed);
    }

    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

private:
    Logger& logger_;
    std::lock_guard<std::mutex> lock_;
};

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
    if (IsWritingThread())
    {
        // As when a crash report raised in the observer ends the process and
        // the shutdown runs on this thread: the lock is this thread's already.
        // The line being written still reaches the console.
        CloseFile();
        return;
    }
    std::lock_guard lock(mutex_);
    CloseFile();
}

void Logger::CloseFile() noexcept
{
    if (file_ != nullptr)
    {
        std::fclose(file_);
        file_ = nullptr;
    }
    fileBuffer_.reset();
}

void Logger::SetCallback(Observer observer)
{
    if (IsWritingThread())
    {
        nextObserver_ = std::move(observer);
        return;
    }
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

bool Logger::IsWritingThread() const noexcept
{
    // Only the calling thread can have stored its own id here.
    return writer_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

std::string Logger::FormatStamp(std::chrono::microseconds timeOfDay)
{
    char stamp[LogLine::kStampCapacity];
    return std::string(stamp, LogLine::WriteStamp(timeOfDay, stamp));
}

void Logger::Log(LogLevel level, std::string_view message, const char* file, int line)
{
    const LogLine text(host::clock::LocalTimeOfDay(), message);

    if (IsWritingThread())
    {
        // This thread is in the middle of a line and holds the lock: the call
        // comes from the observer, or from a crash report raised while the
        // line was written. Waiting for the lock would wait forever. Every
        // other thread is kept out by the lock, so the sinks are this
        // thread's alone: the line goes straight to them. The observer is not
        // offered it, which also ends any recursion through the observer.
        WriteToSinks(level, message, text);
        return;
    }

    const LineWriter writer(*this);
    if (observer_)
    {
        observer_(level, message, file, line, text.Plain(), text.Console());
    }
    WriteToSinks(level, message, text);
}

void Logger::WriteToSinks(LogLevel level, std::string_view message, const LogLine& line)
{
    host::console::WriteLogLine(static_cast<int>(level), message, line.Console());
    WriteToFile(line.PlainWithLineFeed());
}

void Logger::WriteToFile(std::string_view text) noexcept
{
    if (file_ == nullptr)
    {
        return;
    }
    // Flushed at once, so that the line has been handed to the operating
    // system when Log returns. A line the file does not take (a full disk, a
    // broken handle) is dropped with whatever the stream kept of it; the
    // error is cleared so that the next line tries again.
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0)
    {
        std::clearerr(file_);
    }
}
