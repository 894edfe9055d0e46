#pragma once

#include "Host/Public/GameAddress.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

// A structured exception (an access violation, say) turned into a C++
// exception, so that the code around it can report it.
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

// Runs `body` with the faults of the calling thread turned into
// SystemException: a processor fault inside it that nothing there handles
// ends the body where it happened (nothing in between unwinds) and is thrown
// from here. For the start-up, whose errors end the process.
void RunTranslatingFaults(const std::function<void()>& body);
