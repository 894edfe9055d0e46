#include "Host/Public/Files.h"

#include <windows.h>

#include <share.h>

#include <string>

std::FILE* host::files::OpenSharedForWriting(const std::string& utf8Path)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8Path.data(), static_cast<int>(utf8Path.size()), nullptr, 0);
    std::wstring widePath(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8Path.data(), static_cast<int>(utf8Path.size()), widePath.data(), length);
    return _wfsopen(widePath.c_str(), L"wt", _SH_DENYNO);
}
