/*
 * Brings the logger singleton up on a file in the capture's own temporary folder and collects each
 * offered line in a list under a mutex, which Lines, Messages and Clear take as well. The
 * destructor clears the callback, which captures this, before terminating the logger.
 */
#include "Support/LogCapture.h"

LogCapture::LogCapture()
{
    Singleton<Logger>::Initialize(FilePath().string());
    Singleton<Logger>::Get().SetCallback(
        [this](LogLevel level, std::string_view message, const char* file, int line, std::string_view,
               std::string_view) {
            std::lock_guard lock(mutex_);
            // A null file pointer is stored as an empty string, since a std::string cannot be
            // built from null.
            lines_.push_back({level, std::string(message), file != nullptr ? file : "", line});
        });
}

LogCapture::~LogCapture()
{
    if (Singleton<Logger>::IsInitialized())
    {
        Singleton<Logger>::Get().SetCallback(nullptr);
        Singleton<Logger>::Terminate();
    }
}

std::vector<CapturedLine> LogCapture::Lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::Messages() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> messages;
    for (const CapturedLine& line : lines_)
    {
        messages.push_back(line.message);
    }
    return messages;
}

std::filesystem::path LogCapture::FilePath() const
{
    return dir_.Path() / "client.log";
}

void LogCapture::Clear()
{
    std::lock_guard lock(mutex_);
    lines_.clear();
}
