#pragma once

#include "Host/Public/GameAddress.h"

#include <cstdint>
#include <exception>
#include <string>

// A structured exception (an access violation, say) turned into a C++
// exception, so that the code around it can unwind and report it.
class SystemException : public std::exception
{
public:
    SystemException(std::uint32_t code, GameAddress address);

    std::uint32_t Code() const noexcept
    {
        return code_;
    }

    const char* what() const noexcept override;

private:
    std::uint32_t code_;
    std::string message_;
};
