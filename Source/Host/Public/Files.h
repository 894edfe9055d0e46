#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace host::files
{
    // Opens `utf8Path` for writing in the C runtime's text mode, creating it or
    // truncating it, with shared access for other readers and writers.
    // Returns null and leaves errno set when the file cannot be opened.
    std::FILE* OpenSharedForWriting(const std::string& utf8Path);

    // Why a file could not be replaced.
    enum class WriteFailure
    {
        Open,
        Write,
    };

    class WriteError : public std::system_error
    {
    public:
        WriteError(WriteFailure failure, std::error_code code, const std::string& what)
            : std::system_error(code, what), failure_(failure)
        {
        }
        WriteFailure Failure() const noexcept
        {
            return failure_;
        }

    private:
        WriteFailure failure_;
    };

    // Replaces the file at `path` with `content`, written in text mode. The
    // content goes to a temporary file in the same folder first, which then
    // takes the old file's place, so a failure never leaves a half-written
    // file behind. Throws WriteError.
    void ReplaceFileContent(const std::filesystem::path& path, std::string_view content);
}
