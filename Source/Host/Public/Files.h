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

    // Why a file could not be read.
    enum class ReadFailure
    {
        Open,
        Read,
    };

    // Why a file could not be replaced.
    enum class WriteFailure
    {
        Open,
        Write,
    };

    // A file operation that failed, with the step that failed.
    template <typename FailureStep>
    class FileError : public std::system_error
    {
    public:
        FileError(FailureStep failure, std::error_code code, const std::string& what)
            : std::system_error(code, what), failure_(failure)
        {
        }
        FailureStep Failure() const noexcept
        {
            return failure_;
        }

    private:
        FailureStep failure_;
    };

    using ReadError = FileError<ReadFailure>;
    using WriteError = FileError<WriteFailure>;

    // The whole content of the file at `path`, its bytes as they are. The file
    // is opened for reading with shared access for other readers and writers
    // (_wfsopen with _SH_DENYNO on the wide path). A folder cannot be opened,
    // as on Windows. Throws ReadError: Open when the file cannot be opened,
    // Read when reading it fails.
    std::string ReadFileContent(const std::filesystem::path& path);

    // Replaces the file at `path` with `content`, written in text mode. The
    // content goes to a temporary file in the same folder first, which then
    // takes the old file's place, so a failure never leaves a half-written
    // file behind. Throws WriteError: Open when the temporary file cannot be
    // opened or cannot take the old file's place (a read-only file, a folder
    // in its place), Write when writing the temporary file fails.
    void ReplaceFileContent(const std::filesystem::path& path, std::string_view content);

    // A path the system's files write in Windows form (UTF-8, folders
    // separated by '\' or '/') as a path of this host.
    std::filesystem::path PathFromText(std::string_view utf8);
}
