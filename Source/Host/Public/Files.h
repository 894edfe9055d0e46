#pragma once

#include <cstdio>
#include <string>

namespace host::files
{
    // Opens `utf8Path` for writing in the C runtime's text mode, creating it or
    // truncating it, with shared access for other readers and writers.
    // Returns null and leaves errno set when the file cannot be opened.
    std::FILE* OpenSharedForWriting(const std::string& utf8Path);
}
