#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/SampStructures.h"
#include "Shared/Public/BitStream.h"

#include <cstdint>

// RakNet BitStream objects in game memory (samp::RakNetBitStream): what SA:MP
// hands to its sending methods, read into a BitStream of ours and written
// back.
//
//     RakNetStreamView stream(address);
//     BitStream bits = stream.Read();          // a copy of the bits used
//     ... rewrite bits ...
//     if (!stream.Replace(bits)) ...           // the object's buffer is too small
class RakNetStreamView
{
public:
    explicit RakNetStreamView(GameAddress object) : object_(object) {}

    GameAddress Address() const noexcept
    {
        return object_;
    }

    // A copy of the bits the object holds, with its read offset.
    BitStream Read() const;

    std::int32_t ReadOffset() const;
    void SetReadOffset(std::int32_t bit) const;

    // Puts `bits` in place of the object's contents when its buffer holds
    // them; false (and nothing changed) when it does not.
    bool Replace(const BitStream& bits) const;

private:
    GameAddress object_;
};

// A RakNet BitStream object of our own in game memory, holding a copy of
// `bits`: short streams in the object's inline buffer, longer ones in a heap
// buffer, as RakNet keeps them. Freed with the owner.
class RakNetStreamObject
{
public:
    explicit RakNetStreamObject(const BitStream& bits);
    ~RakNetStreamObject();
    RakNetStreamObject(const RakNetStreamObject&) = delete;
    RakNetStreamObject& operator=(const RakNetStreamObject&) = delete;

    GameAddress Address() const noexcept
    {
        return object_;
    }
    RakNetStreamView View() const noexcept
    {
        return RakNetStreamView(object_);
    }

private:
    GameAddress object_ = 0;
    GameAddress heapBuffer_ = 0;
};
