/*
 * Handles file access through wide Windows paths. It opens a shared text file for writing from a
 * UTF-8 path, reads a whole file, replaces a file's content through a temporary file and a rename,
 * and turns UTF-8 text into a path. Failures are thrown as ReadError or WriteError, carrying errno
 * or the system error code.
 */
#include "Host/Public/Files.h"

#include <windows.h>
#include <share.h>
#include <cerrno>
#include <cstdio>
#include <string>

std::FILE* host::files::OpenSharedForWriting(const std::string& utf8Path)
{
    // Two passes: the first call gives the UTF-16 length, and the second converts into a buffer of
    // that size.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8Path.data(), static_cast<int>(utf8Path.size()), nullptr, 0);
    std::wstring widePath(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8Path.data(), static_cast<int>(utf8Path.size()), widePath.data(), length);
    // _SH_DENYNO lets other handles read and write the file while it stays open.
    return _wfsopen(widePath.c_str(), L"wt", _SH_DENYNO);
}

std::string host::files::ReadFileContent(const std::filesystem::path& path)
{
    // A folder fails here already: the C runtime does not open folders.
    std::FILE* file = _wfsopen(path.c_str(), L"rb", _SH_DENYNO);
    if (file == nullptr)
    {
        throw ReadError(ReadFailure::Open, std::error_code(errno, std::generic_category()), "cannot open " + path.string());
    }
    std::string content;
    char buffer[4096];
    std::size_t count = 0;
    // Reads in 4 KiB chunks until fread returns 0, either at end of file or on error; ferror
    // afterwards tells the two apart.
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        content.append(buffer, count);
    }
    const bool failed = std::ferror(file) != 0;
    // errno is saved before fclose, which may change it.
    const int readErrno = errno;
    std::fclose(file);
    if (failed)
    {
        throw ReadError(ReadFailure::Read, std::error_code(readErrno, std::generic_category()),
                        "cannot read " + path.string());
    }
    return content;
}

void host::files::ReplaceFileContent(const std::filesystem::path& path, std::string_view content)
{
    std::filesystem::path temporary = path;
    temporary += L".tmp";
    // The content goes to path + ".tmp" first, so a failed write leaves the existing file
    // untouched; text mode writes each \n as \r\n.
    std::FILE* file = _wfopen(temporary.c_str(), L"wt");
    if (file == nullptr)
    {
        throw WriteError(WriteFailure::Open, std::error_code(errno, std::generic_category()),
                         "cannot open " + temporary.string());
    }
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!written || !flushed || !closed)
    {
        _wremove(temporary.c_str());
        throw WriteError(WriteFailure::Write, std::error_code(errno, std::generic_category()),
                         "cannot write " + temporary.string());
    }
    // A read-only file or a folder in its place refuses to be replaced: to
    // the caller the file could not be opened.
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        const DWORD error = GetLastError();
        _wremove(temporary.c_str());
        throw WriteError(WriteFailure::Open, std::error_code(static_cast<int>(error), std::system_category()),
                         "cannot replace " + path.string());
    }
}

std::filesystem::path host::files::PathFromText(std::string_view utf8)
{
    // Both separators already separate folders on Windows.
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}
