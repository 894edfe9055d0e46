#include "Host/Public/Threads.h"

#include <windows.h>

#include <string>

bool host::threads::NameCurrentThread(std::u16string_view name)
{
    using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel32 = LoadLibraryA("Kernel32.dll");
    const auto setThreadDescription = reinterpret_cast<SetThreadDescriptionFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "SetThreadDescription")));
    if (setThreadDescription == nullptr)
    {
        return false;
    }
    const std::wstring text(name.begin(), name.end());
    setThreadDescription(GetCurrentThread(), text.c_str());
    return true;
}
