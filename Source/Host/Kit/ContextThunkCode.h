#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit
{
    // A thunk that game code calls in place of a cdecl function of one stack
    // argument. It hands the call to a function of the system,
    //   std::uint32_t __stdcall function(std::uint32_t argument, std::uint32_t context, std::uint32_t target)
    // which removes its three arguments; the thunk returns its EAX and leaves
    // the caller's argument for the caller to remove.
    struct ContextThunkSpec
    {
        std::uint32_t function = 0;
        // Handed to the function as they are: what the thunk stands for, and
        // the function the call reached before it was redirected.
        std::uint32_t context = 0;
        std::uint32_t target = 0;
    };

    inline constexpr std::size_t kContextThunkSize = 20;

    // The thunk placed at `thunkAddress`: always kContextThunkSize bytes.
    std::vector<std::uint8_t> BuildContextThunk(std::uint32_t thunkAddress, const ContextThunkSpec& spec);
}
