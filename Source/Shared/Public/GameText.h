#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/Memory.h"

#include <new>
#include <string_view>

// A zero-terminated copy of a text in memory the game can read, for as long
// as the object lives: what a game function taking a C string is given.
// Throws std::bad_alloc when the memory cannot be had.
class GameText
{
public:
    explicit GameText(std::string_view text) : address_(host::memory::AllocateText(text))
    {
        if (address_ == 0)
        {
            throw std::bad_alloc();
        }
    }
    GameText(const GameText&) = delete;
    GameText& operator=(const GameText&) = delete;
    ~GameText()
    {
        host::memory::Free(address_);
    }

    GameAddress Address() const noexcept
    {
        return address_;
    }

private:
    GameAddress address_;
};
