#include "Host/Public/Hooks.h"

#include "Host/Kit/FunctionHookCode.h"
#include "Host/Kit/RegisterHookCode.h"
#include "Host/Kit/RelayCode.h"
#include "Host/Kit/X86BranchScan.h"

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <span>
#include <vector>

static_assert(sizeof(void*) == 4, "hooks patch 32-bit code");
static_assert(sizeof(host::hooks::Registers) == sizeof(kit::PushadBlock));
static_assert(offsetof(host::hooks::Registers, edi) == offsetof(kit::PushadBlock, edi));
static_assert(offsetof(host::hooks::Registers, esp) == offsetof(kit::PushadBlock, esp));
static_assert(offsetof(host::hooks::Registers, eax) == offsetof(kit::PushadBlock, eax));

namespace
{
    constexpr std::size_t kBlockSize = 64 * 1024;
    constexpr std::size_t kCodeAlignment = 16;

    GameAddress ToAddress(const void* pointer)
    {
        return static_cast<GameAddress>(reinterpret_cast<std::uintptr_t>(pointer));
    }

    void* ToPointer(GameAddress address)
    {
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
    }

    // Executable memory for relays, trampolines and stubs, handed out from
    // 64 KiB blocks and never given back.
    class CodeArena
    {
    public:
        GameAddress Allocate(std::size_t size)
        {
            size = (size + kCodeAlignment - 1) & ~(kCodeAlignment - 1);
            if (block_ == nullptr || used_ + size > kBlockSize)
            {
                void* block = VirtualAlloc(nullptr, kBlockSize, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
                if (block == nullptr)
                {
                    return 0;
                }
                block_ = static_cast<std::uint8_t*>(block);
                used_ = 0;
            }
            const GameAddress address = ToAddress(block_ + used_);
            used_ += size;
            return address;
        }

    private:
        std::uint8_t* block_ = nullptr;
        std::size_t used_ = 0;
    };

    struct InstalledRelay
    {
        GameAddress relay;
        GameAddress trampolineEntry;
    };

    // Everything installed so far. Relays stay for the life of the process.
    struct HookTable
    {
        std::mutex mutex;
        CodeArena arena;
        std::vector<InstalledRelay> relays; // InstalledHook::id - 1
    };

    HookTable& Table()
    {
        static HookTable* table = new HookTable;
        return *table;
    }

    // Up to kit::kHookCodeWindow bytes at `address`, stopping at the end of its
    // committed region. Code that cannot be read as it is (execute-only or
    // guard pages) is made readable for the copy and then gets its protection
    // back, so a hook that is refused later leaves the page as it was.
    std::vector<std::uint8_t> ReadCode(GameAddress address)
    {
        MEMORY_BASIC_INFORMATION region{};
        if (VirtualQuery(ToPointer(address), &region, sizeof(region)) == 0 || region.State != MEM_COMMIT)
        {
            return {};
        }
        const GameAddress regionEnd = ToAddress(region.BaseAddress) + static_cast<GameAddress>(region.RegionSize);
        const std::size_t size = std::min<std::size_t>(kit::kHookCodeWindow, regionEnd - address);
        const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        const bool readableAsIs = (region.Protect & readable) != 0 && (region.Protect & PAGE_GUARD) == 0;

        std::vector<std::uint8_t> bytes(size);
        DWORD previous = 0;
        if (!readableAsIs && !VirtualProtect(ToPointer(address), size, PAGE_EXECUTE_READ, &previous))
        {
            return {};
        }
        std::memcpy(bytes.data(), ToPointer(address), size);
        if (!readableAsIs)
        {
            // The span lies in one region, so one old protection covers it all.
            DWORD unused = 0;
            VirtualProtect(ToPointer(address), size, previous, &unused);
        }
        return bytes;
    }

    // Places freshly generated code in arena memory.
    void PlaceCode(GameAddress address, std::span<const std::uint8_t> code)
    {
        std::memcpy(ToPointer(address), code.data(), code.size());
        FlushInstructionCache(GetCurrentProcess(), ToPointer(address), code.size());
    }

    // Writes over code of the process: writable for the write, then
    // execute-read.
    bool PatchCode(GameAddress address, std::span<const std::uint8_t> patch)
    {
        DWORD previous = 0;
        if (!VirtualProtect(ToPointer(address), patch.size(), PAGE_EXECUTE_READWRITE, &previous))
        {
            return false;
        }
        std::memcpy(ToPointer(address), patch.data(), patch.size());
        VirtualProtect(ToPointer(address), patch.size(), PAGE_EXECUTE_READ, &previous);
        FlushInstructionCache(GetCurrentProcess(), ToPointer(address), patch.size());
        return true;
    }

    // Every other thread of the process, suspended for the life of the object.
    // Nothing is allocated once the first thread is suspended: that thread may
    // hold the heap's lock.
    class OtherThreadsSuspended
    {
    public:
        OtherThreadsSuspended()
        {
            const std::vector<DWORD> threads = OtherThreadIds();
            suspended_.reserve(threads.size());
            for (DWORD id : threads)
            {
                HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, id);
                if (thread == nullptr)
                {
                    continue;
                }
                if (SuspendThread(thread) == static_cast<DWORD>(-1))
                {
                    CloseHandle(thread);
                    continue;
                }
                suspended_.push_back(thread); // within the reserved capacity
                WaitUntilStopped(thread);
            }
        }

        ~OtherThreadsSuspended()
        {
            for (HANDLE thread : suspended_)
            {
                ResumeThread(thread);
                CloseHandle(thread);
            }
        }

        OtherThreadsSuspended(const OtherThreadsSuspended&) = delete;
        OtherThreadsSuspended& operator=(const OtherThreadsSuspended&) = delete;

    private:
        // SuspendThread only asks for the suspension; the thread may run on
        // for a moment. Reading its context returns once it has really
        // stopped. When the read fails (a thread on its way out) there is
        // nothing better to do than go on: the suspension still takes effect.
        static void WaitUntilStopped(HANDLE thread)
        {
            CONTEXT context{};
            context.ContextFlags = CONTEXT_CONTROL;
            GetThreadContext(thread, &context);
        }

        static std::vector<DWORD> OtherThreadIds()
        {
            std::vector<DWORD> ids;
            HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
            if (snapshot == INVALID_HANDLE_VALUE)
            {
                return ids;
            }
            const DWORD process = GetCurrentProcessId();
            const DWORD self = GetCurrentThreadId();
            THREADENTRY32 entry{};
            entry.dwSize = sizeof(entry);
            for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
            {
                if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self)
                {
                    ids.push_back(entry.th32ThreadID);
                }
            }
            CloseHandle(snapshot);
            return ids;
        }

        std::vector<HANDLE> suspended_;
    };

    // Switches a relay between active and pass-through. The relay is 16-byte
    // aligned, so its slot lies in one aligned 8-byte word, which is replaced
    // in one store: a thread entering the relay meanwhile sees the old or the
    // new slot, never a mix.
    void WriteRelaySlot(GameAddress relay, const kit::RelaySlot& slot)
    {
        auto* word = static_cast<volatile LONG64*>(ToPointer(relay));
        LONG64 current = *word;
        for (;;)
        {
            LONG64 replacement = current;
            std::memcpy(&replacement, slot.data(), slot.size());
            const LONG64 seen = InterlockedCompareExchange64(word, replacement, current);
            if (seen == current)
            {
                break;
            }
            current = seen;
        }
        FlushInstructionCache(GetCurrentProcess(), ToPointer(relay), slot.size());
    }
}

std::optional<host::hooks::InstalledHook> host::hooks::InstallFunctionHook(const FunctionHookSpec& spec)
{
    if (spec.target == 0 || spec.rawCallback == nullptr)
    {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> targetBytes = ReadCode(spec.target);

    HookTable& table = Table();
    std::lock_guard lock(table.mutex);
    const GameAddress relay = table.arena.Allocate(kit::kRelayCapacity + kit::kTrampolineCapacity);
    if (relay == 0)
    {
        return std::nullopt;
    }
    const GameAddress trampoline = relay + kit::kRelayCapacity;

    const std::optional<kit::FunctionHookPlan> plan =
        kit::PlanFunctionHook(spec.target, targetBytes, relay, trampoline);
    if (!plan)
    {
        return std::nullopt;
    }
    const kit::RelaySpec relaySpec{
        spec.convention,
        spec.stackArgumentBytes,
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(spec.rawCallback)),
        ToAddress(spec.context),
    };
    const std::optional<std::vector<std::uint8_t>> relayCode = kit::BuildRelay(relay, relaySpec);
    if (!relayCode)
    {
        return std::nullopt;
    }

    PlaceCode(relay, *relayCode);
    PlaceCode(trampoline, plan->trampoline);
    if (!PatchCode(spec.target, plan->patch))
    {
        return std::nullopt;
    }
    table.relays.push_back({relay, plan->trampolineEntry});
    return InstalledHook{static_cast<std::uint32_t>(table.relays.size()), plan->trampolineEntry};
}

void host::hooks::SetPassThrough(const InstalledHook& hook, bool passThrough)
{
    HookTable& table = Table();
    std::lock_guard lock(table.mutex);
    if (hook.id == 0 || hook.id > table.relays.size())
    {
        return;
    }
    const InstalledRelay& installed = table.relays[hook.id - 1];
    if (installed.relay == 0)
    {
        return;
    }
    WriteRelaySlot(installed.relay, passThrough ? kit::PassThroughRelaySlot(installed.relay, installed.trampolineEntry)
                                                : kit::ActiveRelaySlot());
}

std::optional<host::hooks::InstalledHook> host::hooks::InstallRegisterHook(GameAddress address,
                                                                           RegisterCallback callback, void* context)
{
    if (address == 0 || callback == nullptr)
    {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> code = ReadCode(address);

    HookTable& table = Table();
    std::lock_guard lock(table.mutex);
    const GameAddress stub = table.arena.Allocate(kit::kRegisterStubCapacity);
    if (stub == 0)
    {
        return std::nullopt;
    }
    const std::optional<kit::RegisterHookPlan> plan = kit::PlanRegisterHook(
        address, code, stub, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(callback)),
        ToAddress(context));
    if (!plan)
    {
        return std::nullopt;
    }
    PlaceCode(stub, plan->stub);

    bool patched = false;
    {
        const OtherThreadsSuspended suspended;
        patched = PatchCode(address, plan->patch);
    }
    if (!patched)
    {
        return std::nullopt;
    }
    // Register hooks have no trampoline and are never switched; their ids
    // still come from the same sequence.
    table.relays.push_back({0, 0});
    return InstalledHook{static_cast<std::uint32_t>(table.relays.size()), 0};
}
