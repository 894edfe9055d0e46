/*
 * Watches writes to a fixed address range by marking its pages as guard pages. On a guard-page
 * hit, the vectored handler records the access, sets the trap flag and resumes, so the instruction
 * completes and a single-step exception follows. That step logs the written value, its table index
 * and the instruction address, then guards the page again, because a hit clears the guard.
 */
#include "Client/Private/Crashes/ModelInfoWatcher.h"

#include "Client/Private/Crashes/CrashLog.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Shared/Public/GameAddressFormat.h"
#include "Shared/Public/Logger.h"

namespace
{
    constexpr std::uint32_t kTrapFlag = 0x100;
    constexpr std::uint32_t kGuardedProtection = host::memory::kReadWrite | host::memory::kGuard;

    // The access between a guard-page hit and the single step after it. One
    // slot: the table is only written from the game thread.
    struct PendingAccess
    {
        bool pending = false;
        bool write = false;
        GameAddress address = 0;
        GameAddress instruction = 0;
    };
    // Shared between the guard-page hit and the single step that follows it.
    PendingAccess pendingAccess;

    GameAddress PageOf(GameAddress address)
    {
        // Masks off the low bits; the page size must be a power of two. With a page size of
        // 0x1000, 0xA9B123 maps to 0xA9B000.
        return address & ~(host::memory::kPageSize - 1);
    }
}

void ModelInfoWatcher::Start()
{
    LOG_WARNING("!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!! --vlm-enable-ms_modelInfoPtrs-watcher IS ENABLED!!! This will fuck up "
                "the performance!!");
    // Registered first so it sees guard hits before other vectored handlers.
    host::seh::AddFirstVectoredHandler(&ModelInfoWatcher::OnException);
    // Every page from kWatchedBegin up to, but not including, kWatchedEnd is guarded.
    for (GameAddress page = kWatchedBegin; page < kWatchedEnd; page += host::memory::kPageSize)
    {
        host::memory::Protect(page, host::memory::kPageSize, kGuardedProtection);
    }
}

host::seh::Disposition ModelInfoWatcher::OnException(host::seh::ExceptionPointers& pointers)
{
    const host::seh::ExceptionRecord& record = pointers.record;
    if (record.code == host::seh::kGuardPageViolation && record.parameters.size() >= 2)
    {
        // For a guard-page violation, parameter 0 is 1 on a write and parameter 1 is the accessed
        // address. The trap flag makes the CPU raise a single step after the one instruction it
        // resumes.
        pendingAccess = {true, record.parameters[0] == 1, record.parameters[1], pointers.context.eip};
        pointers.context.eflags |= kTrapFlag;
        return host::seh::Disposition::ContinueExecution;
    }
    if (record.code == host::seh::kSingleStep)
    {
        if (pendingAccess.pending)
        {
            const PendingAccess access = pendingAccess;
            pendingAccess = {};
            // Reads are not logged, but their page is still guarded again below.
            if (access.write)
            {
                // A line that cannot be written is lost; the game goes on.
                if (access.address % 4 != 0)
                {
                    LogSafely([&] { LOG_ERROR("Fuck, write is on {}", AsPointer(access.address)); });
                }
                else
                {
                    // Written the way the C runtime's printf renders "%p" in the
                    // 32-bit game: eight upper-case hexadecimal digits.
                    const auto index =
                        static_cast<std::int32_t>((access.address - game::data::kModelInfoPointers.address) / 4);
                    // Read after the step, so this is the value the instruction wrote. The index
                    // example: the table's address plus 0x10 gives index 4.
                    const auto value = host::memory::Read<std::uint32_t>(access.address);
                    LogSafely([&] { LOG_TRACE("ms_modelInfoPtrs[{}] = {:08X}, {:08X}", index, value, access.instruction); });
                }
            }
            // Without re-guarding, the system's one-shot guard would let only the first access on
            // each page be seen.
            host::memory::Protect(PageOf(access.address), host::memory::kPageSize, kGuardedProtection);
        }
        return host::seh::Disposition::ContinueExecution;
    }
    // Other exceptions are left to the next handler.
    return host::seh::Disposition::ContinueSearch;
}
