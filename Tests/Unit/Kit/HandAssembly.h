#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// Machine code written by hand for a known address, with rel32 operands
// computed from absolute targets.
class HandAssembly
{
public:
    explicit HandAssembly(std::uint32_t at) : at_(at) {}

    HandAssembly& Put(std::initializer_list<std::uint8_t> bytes)
    {
        bytes_.insert(bytes_.end(), bytes);
        return *this;
    }

    // The rel32 operand that ends the current instruction and reaches `target`.
    HandAssembly& Rel32(std::uint32_t target)
    {
        const std::uint32_t next = at_ + static_cast<std::uint32_t>(bytes_.size()) + 4;
        const std::uint32_t relative = target - next;
        for (int shift = 0; shift < 32; shift += 8)
        {
            bytes_.push_back(static_cast<std::uint8_t>(relative >> shift));
        }
        return *this;
    }

    const std::vector<std::uint8_t>& Bytes() const noexcept
    {
        return bytes_;
    }

private:
    std::uint32_t at_;
    std::vector<std::uint8_t> bytes_;
};
