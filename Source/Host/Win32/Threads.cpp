/*
 * Starts detached threads and can name the calling thread. Start moves the body to the heap and
 * passes its address as the thread parameter; ThreadEntry takes ownership and runs it inside
 * host::boundary::Enter.
 */
#include "Host/Public/Threads.h"

#include "Host/Public/Boundary.h"

#include <windows.h>

#include <memory>
#include <string>

namespace
{
    DWORD WINAPI ThreadEntry(LPVOID parameter)
    {
        host::boundary::Enter([parameter] {
            // The unique_ptr deletes the body when the lambda ends, even if the body throws.
            const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(parameter));
            (*body)();
        });
        return 0;
    }
}

bool host::threads::NameCurrentThread(std::u16string_view name)
{
    using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel32 = LoadLibraryA("Kernel32.dll");
    const auto setThreadDescription = reinterpret_cast<SetThreadDescriptionFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "SetThreadDescription")));
    // Returns false, leaving the thread unnamed, when the export is not found.
    if (setThreadDescription == nullptr)
    {
        return false;
    }
    const std::wstring text(name.begin(), name.end());
    setThreadDescription(GetCurrentThread(), text.c_str());
    return true;
}

bool host::threads::Start(std::function<void()> body)
{
    auto parameter = std::make_unique<std::function<void()>>(std::move(body));
    // If creation fails, parameter still owns the body and frees it here.
    HANDLE thread = CreateThread(nullptr, 0, &ThreadEntry, parameter.get(), 0, nullptr);
    if (thread == nullptr)
    {
        return false;
    }
    // The thread owns its body now.
    parameter.release();
    // Only the handle is closed; the thread keeps running on its own.
    CloseHandle(thread);
    return true;
}
