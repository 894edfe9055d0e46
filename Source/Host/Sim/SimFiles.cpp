#include "Host/Public/Files.h"
#include "Host/Sim/World/Process.h"
#include "Host/Sim/Scenario/Trace.h"

#include <cerrno>
#include <cstdio>

std::FILE* host::files::OpenSharedForWriting(const std::string& utf8Path)
{
    // Linux has no share modes and no text-mode translation: a plain open is
    // the whole job.
    return std::fopen(utf8Path.c_str(), "w");
}

namespace
{
    // The path as the trace shows it: below the root the process knows it by.
    std::string TracePath(const std::filesystem::path& path)
    {
        const host::sim::ProcessConfig& config = host::sim::Process::Current().Config();
        const std::filesystem::path absolute = std::filesystem::absolute(path).lexically_normal();
        for (const auto& [root, folder] : {std::pair{"game", config.gameDir}, std::pair{"appdata", config.localAppData},
                                           std::pair{"documents", config.documents}})
        {
            if (folder.empty())
            {
                continue;
            }
            const std::filesystem::path relative = absolute.lexically_relative(folder.lexically_normal());
            if (!relative.empty() && *relative.begin() != "..")
            {
                return (std::filesystem::path(root) / relative).generic_string();
            }
        }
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
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        std::remove(temporary.c_str());
        throw WriteError(WriteFailure::Write, std::error_code(written ? errno : writeErrno, std::generic_category()),
                         "cannot write " + temporary.string());
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        const int renameErrno = errno;
        std::remove(temporary.c_str());
        throw WriteError(WriteFailure::Write, std::error_code(renameErrno, std::generic_category()),
                         "cannot replace " + path.string());
    }
    host::sim::trace::Record({{"type", "file_written"}, {"path", TracePath(path)}, {"content", content}});
}
