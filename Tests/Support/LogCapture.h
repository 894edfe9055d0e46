#pragma once

#include "Shared/Public/Logger.h"
#include "Support/TempDir.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

struct CapturedLine
{
    LogLevel level;
    std::string message;
    std::string file;
    int line;
};

// Brings the logger up on a file in a temporary folder and records every line
// it is offered; the logger is terminated again when the capture ends.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    std::vector<CapturedLine> Lines() const;
    std::vector<std::string> Messages() const;
    std::filesystem::path FilePath() const;
    void Clear();

private:
    TempDir dir_;
    mutable std::mutex mutex_;
    std::vector<CapturedLine> lines_;
};
