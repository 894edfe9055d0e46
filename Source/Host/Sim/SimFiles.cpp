/*
 * Implements the host's file operations on Linux for the simulated process. ReadFileContent reads
 * a whole file with POSIX calls and reports open or read failures as ReadError carrying the errno.
 * ReplaceFileContent writes a sibling '.tmp' file and renames it over the target. It then records
 * the written content in the trace, with the path shown relative to the game, appdata or documents
 * folder it falls under. PathFromText turns the game's backslash paths into host paths.
 */
#include "Host/Public/Files.h"
#include "Host/Sim/World/Process.h"
#include "Host/Sim/Scenario/Trace.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* host::files::OpenSharedForWriting(const std::string& utf8Path)
{
    // Linux has no share modes and no text-mode translation: a plain open is
    // the whole job.
    return std::fopen(utf8Path.c_str(), "w");
}

std::string host::files::ReadFileContent(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        // The open's error code travels with the exception; for example, a missing file gives
        // ENOENT.
        throw ReadError(ReadFailure::Open, std::error_code(errno, std::generic_category()), "cannot open " + path.string());
    }
    // Linux opens a folder for reading; Windows refuses it as access denied.
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode))
    {
        // If fstat fails, status stays zeroed, so S_ISDIR is false and the fstat errno is kept. A
        // folder is reported as EACCES.
        const int openErrno = S_ISDIR(status.st_mode) ? EACCES : errno;
        ::close(fd);
        throw ReadError(ReadFailure::Open, std::error_code(openErrno, std::generic_category()),
                        "cannot open " + path.string());
    }
    std::string content;
    char buffer[4096];
    for (;;)
    {
        const ssize_t count = ::read(fd, buffer, sizeof(buffer));
        if (count > 0)
        {
            content.append(buffer, static_cast<std::size_t>(count));
        }
        else if (count == 0)
        {
            break;
        }
        else if (errno != EINTR)
        {
            // EINTR retries the read. Any other error is saved before close can change errno.
            const int readErrno = errno;
            ::close(fd);
            throw ReadError(ReadFailure::Read, std::error_code(readErrno, std::generic_category()),
                            "cannot read " + path.string());
        }
    }
    ::close(fd);
    return content;
}

namespace
{
    // The path as the trace shows it: below the root the process knows it by.
    std::string TracePath(const std::filesystem::path& path)
    {
        const host::sim::ProcessConfig& config = host::sim::Process::Current().Config();
        const std::filesystem::path absolute = std::filesystem::absolute(path).lexically_normal();
        // The roots are tried in this order, so a file under two configured folders is shown under
        // the first one. A folder left empty in the configuration is skipped.
        for (const auto& [root, folder] : {std::pair{"game", config.gameDir}, std::pair{"appdata", config.localAppData},
                                           std::pair{"documents", config.documents}})
        {
            if (folder.empty())
            {
                continue;
            }
            const std::filesystem::path relative = absolute.lexically_relative(folder.lexically_normal());
            // A path outside the folder starts with '..'. For example, a game folder /g and the
            // file /g/cfg/a.ini give 'game/cfg/a.ini'.
            if (!relative.empty() && *relative.begin() != "..")
            {
                return (std::filesystem::path(root) / relative).generic_string();
            }
        }
        // A path under none of the folders appears as an absolute path with '/' separators.
        return absolute.generic_string();
    }
}

void host::files::ReplaceFileContent(const std::filesystem::path& path, std::string_view content)
{
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr)
    {
        throw WriteError(WriteFailure::Open, std::error_code(errno, std::generic_category()),
                         "cannot open " + temporary.string());
    }
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // errno is read right after the write, before fclose can overwrite it. If only the close
    // failed, the close's errno is reported instead.
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        // The partly written temporary file is removed, so no stale '.tmp' file stays next to the
        // target.
        std::remove(temporary.c_str());
        throw WriteError(WriteFailure::Write, std::error_code(written ? errno : writeErrno, std::generic_category()),
                         "cannot write " + temporary.string());
    }
    // A folder in the file's place refuses to be replaced: to the caller the
    // file could not be opened, as on Windows.
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        const int renameErrno = errno;
        std::remove(temporary.c_str());
        throw WriteError(WriteFailure::Open, std::error_code(renameErrno, std::generic_category()),
                         "cannot replace " + path.string());
    }
    // Only a completed replace is traced, and the trace record holds the full content.
    host::sim::trace::Record({{"type", "file_written"}, {"path", TracePath(path)}, {"content", content}});
}

std::filesystem::path host::files::PathFromText(std::string_view utf8)
{
    // '\' separates folders in the game's paths as '/' does.
    std::u8string text(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size());
    // Every backslash becomes a slash; for example, 'Data\cfg.ini' becomes 'Data/cfg.ini'. The
    // bytes are taken as UTF-8 through char8_t, so the path is not decoded with the locale.
    for (char8_t& c : text)
    {
        if (c == u8'\\')
        {
            c = u8'/';
        }
    }
    return std::filesystem::path(text);
}
