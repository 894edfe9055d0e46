/*
 * Simulates a 32-bit process's memory by mapping each game address at the same host address with
 * mmap and keeping a protection value per page. Reads and writes go through CheckAccess first,
 * which raises one guard-page exception per guarded page and clears each guard. It then checks the
 * whole span against the page table and throws AccessViolation at the first refused address. After
 * the copy, FinishAccess raises a single step if a handler set the trap flag. MapGameMemory must
 * run before Allocate gives out arena pages. The host mapping stays read-write, so only the page
 * table decides what simulated code may touch.
 */
#include "Host/Sim/World/AddressSpace.h"

#include "Host/Public/Memory.h"
#include "Host/Sim/World/Faults.h"
#include "Host/Sim/World/PageArena.h"

#include <fmt/format.h>

#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace host::sim
{
    namespace
    {
        struct AddressSpace
        {
            std::mutex mutex;
            // Committed pages by page number; a page missing here is free.
            std::unordered_map<std::uint32_t, std::uint32_t> pages;
            // Pages whose protection VirtualProtect refuses to change.
            std::unordered_set<std::uint32_t> fixedPages;
            // Makes MapGameMemory run once; Allocate returns 0 until it is set.
            bool gameMapped = false;
            // Hands out addresses in the kArenaBase range that MapGameMemory maps.
            PageArena arena{kArenaBase, kArenaSize};
            // A value of 0 means no code block exists yet. Slots are cut 16 bytes at a time from
            // the range [next, end).
            GameAddress codeSlotNext = 0;
            GameAddress codeSlotEnd = 0;
        };

        AddressSpace& Space()
        {
            static AddressSpace space;
            return space;
        }

        // Bit 8 of EFLAGS, the x86 trap flag.
        constexpr std::uint32_t kTrapFlag = 0x100;

        // Integer division, so every address inside one page gives the same page number.
        constexpr std::uint32_t PageOf(GameAddress address)
        {
            return address / memory::kPageSize;
        }

        void MapFixed(GameAddress base, std::uint32_t size)
        {
            void* wanted = reinterpret_cast<void*>(static_cast<std::uintptr_t>(base));
            // MAP_FIXED_NOREPLACE fails rather than replacing an existing mapping. The got !=
            // wanted check also catches kernels that take the address only as a hint. Pages are
            // always mapped read-write on the host.
            void* got = mmap(wanted, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE,
                             -1, 0);
            if (got == MAP_FAILED || got != wanted)
            {
                throw std::system_error(errno, std::generic_category(),
                                        fmt::format("cannot map the simulated process memory at {:#x}", base));
            }
        }

        // The caller must hold the mutex. Every page touched by any byte of the span is set, so a
        // span that crosses a page boundary marks both pages.
        void SetPagesLocked(AddressSpace& space, GameAddress address, std::uint32_t size, std::uint32_t protection)
        {
            const std::uint32_t first = PageOf(address);
            const std::uint32_t last = PageOf(address + size - 1);
            for (std::uint32_t page = first; page <= last; ++page)
            {
                space.pages[page] = protection;
            }
        }

        bool Readable(std::uint32_t protection)
        {
            // The low byte holds the base protection and the guard flag lies outside it. Guarded
            // pages count as neither readable nor writable. CheckAccess clears guards before it
            // checks, but InspectBytes does not, so there a guarded page reads as unreadable.
            const std::uint32_t base = protection & 0xFF;
            return (protection & memory::kGuard) == 0 && base != memory::kNoAccess && base != memory::kExecute;
        }

        bool Writable(std::uint32_t protection)
        {
            const std::uint32_t base = protection & 0xFF;
            return (protection & memory::kGuard) == 0 &&
                   (base == memory::kReadWrite || base == memory::kWriteCopy ||
                    base == memory::kExecuteReadWrite || base == memory::kExecuteWriteCopy);
        }

        // A single step armed by a handler of a guard-page hit, due once the
        // access that hit the guard page is done.
        thread_local bool singleStepPending = false;

        // Clears the guard of the first guarded page in the span, if any, and
        // returns its address.
        std::optional<GameAddress> TakeGuard(GameAddress address, std::uint64_t end)
        {
            AddressSpace& space = Space();
            std::lock_guard lock(space.mutex);
            // The first step checks the page of address, and each later step jumps to the start of
            // the next page, so each page is checked once. end is 64-bit so a span that reaches
            // the top of the 32-bit space cannot wrap.
            for (std::uint64_t at = address; at < end; at = (at / memory::kPageSize + 1) * memory::kPageSize)
            {
                const auto page = space.pages.find(PageOf(static_cast<GameAddress>(at)));
                if (page != space.pages.end() && (page->second & memory::kGuard) != 0)
                {
                    page->second &= ~memory::kGuard;
                    return static_cast<GameAddress>(at);
                }
            }
            return std::nullopt;
        }

        // The first address of the span on a page that `allowed` refuses.
        template <typename Allowed>
        std::optional<GameAddress> FirstRefused(const AddressSpace& space, GameAddress address, std::uint64_t end,
                                                Allowed allowed)
        {
            for (std::uint64_t at = address; at < end; at = (at / memory::kPageSize + 1) * memory::kPageSize)
            {
                // Addresses at or above 4 GiB have no page and so always count as refused.
                const auto page = at < 0x100000000ull ? space.pages.find(PageOf(static_cast<GameAddress>(at)))
                                                      : space.pages.end();
                if (page == space.pages.end() || !allowed(page->second))
                {
                    return static_cast<GameAddress>(at);
                }
            }
            return std::nullopt;
        }

        void CheckAccess(GameAddress address, std::size_t size, bool write)
        {
            if (size == 0)
            {
                return;
            }
            // The end is computed in 64 bits. For example, address 0xFFFFFFFE with size 4 gives
            // 0x100000002, which faults at once, before any guard is looked at.
            const std::uint64_t end = static_cast<std::uint64_t>(address) + size;
            if (end > 0x100000000ull)
            {
                throw AccessViolation(address, write);
            }
            // A guard page raises a one-time exception and loses its guard, as
            // on Windows; a handler may let the access go on.
            while (const std::optional<GameAddress> guarded = TakeGuard(address, end))
            {
                seh::ExceptionPointers pointers;
                pointers.record.code = seh::kGuardPageViolation;
                pointers.record.address = CurrentInstruction();
                pointers.record.parameters = {write ? 1u : 0u, *guarded};
                pointers.context.eip = CurrentInstruction();
                const seh::Context context = Raise(std::move(pointers));
                singleStepPending = singleStepPending || (context.eflags & kTrapFlag) != 0;
            }
            AddressSpace& space = Space();
            std::unique_lock lock(space.mutex);
            // The whole span is checked only after all guards are gone; a write needs every page
            // writable.
            const std::optional<GameAddress> faultAt = FirstRefused(space, address, end, write ? Writable : Readable);
            if (faultAt)
            {
                // The mutex is released before the fault is passed on, so nothing run from there
                // finds it held. The AccessViolation thrown next is what seh::Guard catches.
                lock.unlock();
                TranslateIfUnguarded(AccessViolationPointers(write ? 1u : 0u, *faultAt, CurrentInstruction()));
                throw AccessViolation(*faultAt, write);
            }
        }

        // The processor stops after the instruction that did the access.
        void FinishAccess()
        {
            // The flag is thread_local, so a trap armed on one thread never fires on another.
            // Clearing it before Raise means a nested access does not raise the step again.
            if (!singleStepPending)
            {
                return;
            }
            singleStepPending = false;
            seh::ExceptionPointers pointers;
            pointers.record.code = seh::kSingleStep;
            pointers.record.address = CurrentInstruction();
            pointers.context.eip = CurrentInstruction();
            Raise(std::move(pointers));
        }

        void* HostPointer(GameAddress address)
        {
            return reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
        }
    }

    // The address is shown as 0x followed by 8 hex digits.
    AccessViolation::AccessViolation(GameAddress address, bool write)
        : std::runtime_error(fmt::format("access violation {} {:#010x}", write ? "writing" : "reading", address)),
          address_(address), write_(write)
    {
    }

    void MapGameMemory()
    {
        AddressSpace& space = Space();
        std::lock_guard lock(space.mutex);
        // A second call does nothing. If mmap throws, gameMapped stays false.
        if (space.gameMapped)
        {
            return;
        }
        MapFixed(kGameImageBase, kGameImageSize);
        MapFixed(kArenaBase, kArenaSize);
        // Later calls override earlier ones: first the whole image is read-write, then its first
        // page is read-only, then the code range is execute-read. Reordering these lines changes
        // the result.
        SetPagesLocked(space, kGameImageBase, kGameImageSize, memory::kReadWrite);
        SetPagesLocked(space, kGameImageBase, memory::kPageSize, memory::kReadOnly);
        SetPagesLocked(space, kGameCodeBegin, kGameCodeEnd - kGameCodeBegin, memory::kExecuteRead);
        space.gameMapped = true;
    }

    void MapModuleImage(GameAddress base, std::uint32_t size, std::uint32_t codeSize)
    {
        AddressSpace& space = Space();
        std::lock_guard lock(space.mutex);
        // A base that is already mapped throws from MapFixed. The execute-read range runs from the
        // second page to base + codeSize; for example, a codeSize of three pages makes pages 1 and
        // 2 execute-read.
        MapFixed(base, size);
        SetPagesLocked(space, base, size, memory::kReadWrite);
        SetPagesLocked(space, base, memory::kPageSize, memory::kReadOnly);
        SetPagesLocked(space, base + memory::kPageSize, codeSize - memory::kPageSize, memory::kExecuteRead);
    }

    void SetPageProtection(GameAddress address, std::uint32_t size, std::uint32_t protection)
    {
        AddressSpace& space = Space();
        std::lock_guard lock(space.mutex);
        // Commits any page it names, and ignores fixedPages.
        SetPagesLocked(space, address, size, protection);
    }

    void FixPageProtection(GameAddress address, std::uint32_t size)
    {
        AddressSpace& space = Space();
        std::lock_guard lock(space.mutex);
        for (std::uint32_t page = PageOf(address); page <= PageOf(address + size - 1); ++page)
        {
            // Only Protect checks fixedPages; SetPageProtection still changes these pages.
            space.fixedPages.insert(page);
        }
    }

    std::optional<GameAddress> InspectBytes(GameAddress address, void* out, std::size_t size)
    {
        AddressSpace& space = Space();
        // Raises nothing and throws nothing. It returns the first unreadable address and copies
        // only when the whole span is readable. A size of 0 checks no page, returns nullopt and
        // copies nothing.
        std::lock_guard lock(space.mutex);
        const std::optional<GameAddress> unreadable =
            FirstRefused(space, address, static_cast<std::uint64_t>(address) + size, Readable);
        if (!unreadable && size != 0)
        {
            std::memcpy(out, HostPointer(address), size);
        }
        return unreadable;
    }

    GameAddress AllocateCodeSlot()
    {
        constexpr std::uint32_t kSlotSize = 16;
        {
            AddressSpace& space = Space();
            std::lock_guard lock(space.mutex);
            // On the fast path a slot is taken under the lock.
            if (space.codeSlotNext != 0 && space.codeSlotNext < space.codeSlotEnd)
            {
                const GameAddress slot = space.codeSlotNext;
                space.codeSlotNext += kSlotSize;
                return slot;
            }
        }
        // The lock is released before memory::Allocate, which takes the same mutex itself. The new
        // block's first slot is returned and the next slot starts 16 bytes later, giving 4096
        // slots per block. Any slots left in the old block are not used.
        constexpr std::uint32_t kBlock = 0x10000;
        const GameAddress block = memory::Allocate(kBlock, memory::kExecuteRead);
        if (block == 0)
        {
            throw std::runtime_error("the simulated process is out of memory for code");
        }
        AddressSpace& space = Space();
        std::lock_guard lock(space.mutex);
        space.codeSlotNext = block + kSlotSize;
        space.codeSlotEnd = block + kBlock;
        return block;
    }
}

namespace host::memory
{
    // Grows the region both ways over consecutive committed pages whose protection value, guard
    // bit included, is exactly the same. The result gives base and size in bytes.
    std::optional<RegionInfo> Query(GameAddress address)
    {
        sim::AddressSpace& space = sim::Space();
        std::lock_guard lock(space.mutex);
        const std::uint32_t page = sim::PageOf(address);
        const auto found = space.pages.find(page);
        if (found == space.pages.end())
        {
            return std::nullopt;
        }
        const std::uint32_t protection = found->second;
        std::uint32_t first = page;
        while (first > 0)
        {
            const auto before = space.pages.find(first - 1);
            if (before == space.pages.end() || before->second != protection)
            {
                break;
            }
            --first;
        }
        std::uint32_t last = page;
        for (;;)
        {
            const auto after = space.pages.find(last + 1);
            if (after == space.pages.end() || after->second != protection)
            {
                break;
            }
            ++last;
        }
        return RegionInfo{first * kPageSize, (last - first + 1) * kPageSize, protection};
    }

    std::optional<std::uint32_t> Protect(GameAddress address, std::size_t size, std::uint32_t protection)
    {
        if (size == 0)
        {
            return std::nullopt;
        }
        sim::AddressSpace& space = sim::Space();
        std::lock_guard lock(space.mutex);
        const std::uint32_t first = sim::PageOf(address);
        const std::uint32_t last = sim::PageOf(static_cast<GameAddress>(address + size - 1));
        // Every page is checked before any page changes, so a refusal leaves all pages as they
        // were.
        for (std::uint32_t page = first; page <= last; ++page)
        {
            if (space.pages.find(page) == space.pages.end() || space.fixedPages.contains(page))
            {
                return std::nullopt;
            }
        }
        // Like VirtualProtect, it reports only the first page's old protection, even when the span
        // held mixed values.
        const std::uint32_t previous = space.pages[first];
        for (std::uint32_t page = first; page <= last; ++page)
        {
            space.pages[page] = protection;
        }
        return previous;
    }

    void FlushInstructionCache(GameAddress, std::size_t)
    {
        // The simulated process runs no machine code of its own.
    }

    GameAddress Allocate(std::size_t size, std::uint32_t protection)
    {
        sim::AddressSpace& space = sim::Space();
        std::lock_guard lock(space.mutex);
        // Returns 0 for every failure: memory not mapped yet, size zero, size too large, or arena
        // full.
        if (!space.gameMapped || size == 0)
        {
            return 0;
        }
        if (size > sim::kArenaSize)
        {
            return 0;
        }
        // Rounds up to whole pages, so one byte over a page takes two pages. The pages are zeroed,
        // then committed with the requested protection.
        const auto rounded = static_cast<std::uint32_t>((size + kPageSize - 1) / kPageSize * kPageSize);
        const std::optional<GameAddress> address = space.arena.Take(rounded);
        if (!address)
        {
            return 0;
        }
        std::memset(sim::HostPointer(*address), 0, rounded);
        sim::SetPagesLocked(space, *address, rounded, protection);
        return *address;
    }

    void Free(GameAddress address)
    {
        sim::AddressSpace& space = sim::Space();
        std::lock_guard lock(space.mutex);
        // An address the arena did not hand out is ignored. The freed pages leave the table, so
        // any later access to them faults.
        const std::optional<std::uint32_t> size = space.arena.Give(address);
        if (!size)
        {
            return;
        }
        for (std::uint32_t page = sim::PageOf(address); page < sim::PageOf(address + *size); ++page)
        {
            space.pages.erase(page);
        }
    }

    void ReadBytes(GameAddress address, void* out, std::size_t size)
    {
        // The access is checked before the copy and the single step comes after it, so a refused
        // access copies nothing.
        sim::CheckAccess(address, size, false);
        std::memcpy(out, sim::HostPointer(address), size);
        sim::FinishAccess();
    }

    void WriteBytes(GameAddress address, const void* bytes, std::size_t size)
    {
        sim::CheckAccess(address, size, true);
        std::memcpy(sim::HostPointer(address), bytes, size);
        sim::FinishAccess();
    }
}
