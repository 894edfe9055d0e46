/*
 * Grows one of the game's model-info stores as models are added. HookCall sends a call that adds a
 * model through a thunk into EnsureCapacity, which runs MakeRoomForOne before the game's own
 * function. When the store is full, Resize moves the objects to a heap array, RewriteSites points
 * every registered code operand at the new buffer, and MovePointers shifts the model table's
 * entries. A site added with AddSite keeps its old operand until the next HookCall or growth
 * rewrites it.
 */
#include "Client/Private/Patches/DynamicStore.h"

#include "Host/Public/Boundary.h"
#include "Host/Public/CallSite.h"
#include "Host/Public/Code.h"
#include "Host/Public/Memory.h"
#include "Host/Public/Thunks.h"
#include "Shared/Public/GameAddressFormat.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/MemoryPatch.h"

#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace
{
    // The count word before the objects.
    constexpr std::uint32_t kCountSize = 4;
    // The capacity of the first heap array when the store starts with capacity 0; after that each
    // growth doubles, e.g. 100 to 200.
    constexpr std::uint32_t kFirstGrowth = 16;
}

DynamicStore::DynamicStore(std::string name, std::uint32_t capacity, GameAddress buffer, std::uint32_t objectSize,
                           Constructor constructor)
    : name_(std::move(name)), capacity_(capacity), buffer_(buffer), objectSize_(objectSize), constructor_(constructor)
{
}

bool DynamicStore::HookCall(GameAddress address)
{
    // Only an E8 call is taken, because its relative operand gives the target the thunk must call
    // on.
    if (host::memory::Read<std::uint8_t>(address) != host::opcodes::kCallRelative)
    {
        LOG_ERROR("{}: the game's code at {} is not a 5-byte relative call, so it is not hooked", name_,
                  AsPointer(address));
        return false;
    }
    const GameAddress target = host::code::ReadCallTarget(address).value();
    // The thunk calls on to whatever the call reached so far, so a call already redirected keeps
    // its destination.
    const GameAddress thunk = host::thunks::MakeContextThunk(&DynamicStore::EnsureCapacity, this, target);
    if (thunk == 0)
    {
        LOG_ERROR("{}: no memory for the thunk of the call at {}, so it is not hooked", name_, AsPointer(address));
        return false;
    }
    if (!patch::WriteCall(address, thunk))
    {
        LOG_ERROR("{}: the call at {} cannot be written, so it is not hooked", name_, AsPointer(address));
        return false;
    }
    // Sites registered so far get the current buffer, which before any growth is the game's own
    // array.
    RewriteSites();
    return true;
}

void DynamicStore::AddSite(GameAddress address, std::uint32_t offset)
{
    sites_.push_back({address, offset});
}

GameAddress VLM_STDCALL DynamicStore::EnsureCapacity(std::int32_t argument, void* store, GameAddress target)
{
    return host::boundary::Enter([&] {
        static_cast<DynamicStore*>(store)->MakeRoomForOne();
        // Room is made before the game's add function runs, and its result is handed back
        // unchanged.
        return host::code::Call<game::functions::AddModelSig>(target, argument);
    });
}

void DynamicStore::MakeRoomForOne()
{
    const std::uint32_t count = Count();
    // The sum is taken in 64 bits so that a count of 0xFFFFFFFF cannot wrap to 0 and pass. With
    // capacity 16, a count of 15 returns here and a count of 16 grows the store.
    if (std::uint64_t{capacity_} >= std::uint64_t{count} + 1)
    {
        return;
    }
    // The old range is read before Resize replaces buffer_; the sites and table pointers are
    // updated from it afterwards.
    const GameAddress oldFirst = FirstObject();
    const GameAddress oldEnd = oldFirst + count * objectSize_;
    Resize(capacity_ == 0 ? kFirstGrowth : capacity_ * 2);
    RewriteSites();
    MovePointers(oldFirst, oldEnd, FirstObject());
}

void DynamicStore::Resize(std::uint32_t newCapacity)
{
    if (newCapacity <= capacity_)
    {
        return;
    }
    LOG_DEBUG("Resizing {} to {} elements (was {})", name_, newCapacity, capacity_);

    // Computed in 64 bits: 0x8000000 objects of 0x20 bytes plus the 4-byte count word exceed 32
    // bits, which the game's addresses cannot hold, so it throws.
    const std::uint64_t bytes = std::uint64_t{newCapacity} * objectSize_ + kCountSize;
    if (bytes > std::numeric_limits<std::uint32_t>::max())
    {
        throw std::bad_alloc();
    }
    const GameAddress allocation = host::memory::Allocate(static_cast<std::size_t>(bytes), host::memory::kReadWrite);
    if (allocation == 0)
    {
        throw std::bad_alloc();
    }
    // The count is read from the old buffer before that buffer is freed; it goes into the new
    // count word below.
    const std::uint32_t count = Count();
    const GameAddress newFirst = allocation + kCountSize;

    // The objects move byte for byte; those of an array of our own are then
    // destroyed where they were (the game's own array is never destroyed).
    if (capacity_ != 0 && buffer_ != 0)
    {
        // The whole capacity is copied, not just the counted objects, so unused slots keep the
        // state their constructor gave them.
        std::vector<std::uint8_t> objects(std::size_t{capacity_} * objectSize_);
        host::memory::ReadBytes(FirstObject(), objects.data(), objects.size());
        host::memory::WriteBytes(newFirst, objects.data(), objects.size());
        if (owned_)
        {
            for (std::uint32_t i = 0; i < capacity_; ++i)
            {
                game::slots::kModelInfoDestructor.Call(FirstObject() + i * objectSize_, 0u);
            }
        }
    }

    // The room beyond them holds objects as the game makes them.
    const std::vector<std::uint8_t> zeros(std::size_t{newCapacity - capacity_} * objectSize_, 0);
    // The new slots are zeroed, then built by the game's constructor; going from 16 to 32 builds
    // slots 16 to 31.
    host::memory::WriteBytes(newFirst + capacity_ * objectSize_, zeros.data(), zeros.size());
    for (std::uint32_t i = capacity_; i < newCapacity; ++i)
    {
        constructor_.Call(newFirst + i * objectSize_);
    }

    // Only a heap array from an earlier growth is freed; the game's own array is kept.
    if (owned_)
    {
        host::memory::Free(buffer_);
    }
    // The count carries over, so the game sees the same number of models in the new array.
    host::memory::Write<std::uint32_t>(allocation, count);
    buffer_ = allocation;
    capacity_ = newCapacity;
    owned_ = true;
    LOG_DEBUG(" Begin: {} End: {}", AsPointer(newFirst), AsPointer(newFirst + count * objectSize_));
}

std::uint32_t DynamicStore::Count() const
{
    // A store without a buffer counts as empty.
    return buffer_ == 0 ? 0 : host::memory::Read<std::uint32_t>(buffer_);
}

void DynamicStore::RewriteSites() const
{
    for (const Site& site : sites_)
    {
        // Each operand gets the address of the count word plus the site's offset, e.g. offset 4
        // for the first object.
        patch::WriteAddress(site.address, buffer_ + site.offset);
    }
}

void DynamicStore::MovePointers(GameAddress oldFirst, GameAddress oldEnd, GameAddress newFirst)
{
    // The table's bounds as the game's own code holds them.
    const GameAddress begin = host::memory::Read<GameAddress>(game::operands::kModelInfoPointersBegin);
    const GameAddress end = host::memory::Read<GameAddress>(game::operands::kModelInfoPointersEnd);
    // An empty or inverted table leaves nothing to move.
    if (end <= begin)
    {
        return;
    }
    std::vector<GameAddress> table((end - begin) / sizeof(GameAddress));
    host::memory::ReadBytes(begin, table.data(), table.size() * sizeof(GameAddress));
    // Unsigned wrap-around makes the distance correct whether the new array lies above or below
    // the old one.
    const GameAddress distance = newFirst - oldFirst;
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        // Entries that point outside the old array are left as they are.
        if (table[i] >= oldFirst && table[i] <= oldEnd)
        {
            host::memory::Write<GameAddress>(begin + static_cast<GameAddress>(i * sizeof(GameAddress)),
                                             table[i] + distance);
        }
    }
}
