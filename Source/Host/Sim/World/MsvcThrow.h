#pragma once

#include "Host/Public/GameAddress.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Objects thrown by game code built with the Microsoft C++ runtime, as they
// sit in the memory of the process when the runtime raises them.
namespace host::sim
{
    // Parameter 0 of the raised exception: the runtime's magic number.
    constexpr std::uint32_t kMsvcThrowMagic = 0x19930520;

    struct MsvcThrownObject
    {
        GameAddress object = 0;
        GameAddress throwInfo = 0;
        GameAddress methodTable = 0;
        // The object's what(): thiscall, returns the address of its text.
        GameAddress whatFunction = 0;

        // The exception record's parameters: magic number, object, throw information.
        std::vector<std::uint32_t> Parameters() const;
    };

    // Lays out an object of a class derived from std::exception with its throw
    // information. `decoratedTypeNames` are the names of its catchable types
    // as the type descriptors hold them, the thrown class first and then its
    // bases (".?AVruntime_error@std@@", ".?AVexception@std@@"); what() returns
    // `what`. Needs the simulated game memory to be mapped.
    MsvcThrownObject LayOutMsvcThrow(const std::vector<std::string>& decoratedTypeNames, std::string_view what);
}
