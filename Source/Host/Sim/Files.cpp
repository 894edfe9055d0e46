#include "Host/Public/Files.h"

std::FILE* host::files::OpenSharedForWriting(const std::string& utf8Path)
{
    // Linux has no share modes and no text-mode translation: a plain open is
    // the whole job.
    return std::fopen(utf8Path.c_str(), "w");
}
