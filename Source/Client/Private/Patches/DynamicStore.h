#pragma once

#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Platform.h"

#include <cstdint>
#include <deque>
#include <string>

// One of the game's stores of model infos (a 32-bit count, then the objects),
// made to grow. It starts out as the game's own fixed array; whenever the
// game is about to add a model to a full store, the objects move to a heap
// array of twice the capacity. Every place in the game's code that holds the
// store's address is registered and rewritten after each move, and the model
// table's pointers into the old array move with it.
//
// A store lives as long as the process: thunks in the game's code refer to it.
class DynamicStore
{
public:
    using Constructor = host::GameFunction<game::functions::ModelInfoConstructorSig>;

    struct Site
    {
        GameAddress address = 0;
        std::uint32_t offset = 0;
    };

    // The game's array at `buffer` (its count word), not owned.
    DynamicStore(std::string name, std::uint32_t capacity, GameAddress buffer, std::uint32_t objectSize,
                 Constructor constructor);
    DynamicStore(const DynamicStore&) = delete;
    DynamicStore& operator=(const DynamicStore&) = delete;

    // The game's 5-byte call (E8) at `address`, whose one stack argument is
    // the model id, goes to a thunk that makes room before calling what the
    // call reached so far; then every registered site is rewritten. Anything
    // but an E8 call there is refused with a log line, and so is a thunk that
    // cannot be placed: false, nothing changed.
    bool HookCall(GameAddress address);

    // A place in the game's code whose 32-bit operand is to hold the buffer
    // plus `offset`.
    void AddSite(GameAddress address, std::uint32_t offset);

    // What the thunks call: room for one more model in the store, then the
    // game's function with the argument. Entered from game code.
    static GameAddress VLM_STDCALL EnsureCapacity(std::int32_t argument, void* store, GameAddress target);

    // Room for one more model, as the thunks make it, for a model the game is
    // asked to add without passing a hooked call.
    void MakeRoomForOne();

    // Moves the objects to a new array of `newCapacity` objects: the old ones
    // copied (and, from an array of our own, destroyed), the new ones made by
    // the game's constructor. Nothing unless it is more than the capacity.
    // Throws std::bad_alloc when the memory cannot be had.
    void Resize(std::uint32_t newCapacity);

    const std::string& Name() const noexcept
    {
        return name_;
    }
    std::uint32_t Capacity() const noexcept
    {
        return capacity_;
    }
    GameAddress Buffer() const noexcept
    {
        return buffer_;
    }
    bool IsOwned() const noexcept
    {
        return owned_;
    }
    std::uint32_t ObjectSize() const noexcept
    {
        return objectSize_;
    }
    Constructor GetConstructor() const noexcept
    {
        return constructor_;
    }
    const std::deque<Site>& Sites() const noexcept
    {
        return sites_;
    }

private:
    std::uint32_t Count() const;
    GameAddress FirstObject() const noexcept
    {
        return buffer_ + 4;
    }
    void RewriteSites() const;
    // Model table entries from `oldFirst` to `oldEnd` (both included) now
    // point as far into the array at `newFirst`.
    static void MovePointers(GameAddress oldFirst, GameAddress oldEnd, GameAddress newFirst);

    std::string name_;
    std::uint32_t capacity_;
    GameAddress buffer_;
    std::uint32_t objectSize_;
    Constructor constructor_;
    bool owned_ = false;
    std::deque<Site> sites_;
};
