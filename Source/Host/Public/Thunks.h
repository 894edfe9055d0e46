#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/Platform.h"
#include "Host/Public/Signature.h"

#include <cstdint>

// Small pieces of code the client hands to game code in place of a function
// the game calls, so that the call reaches the system with what it needs to
// know besides the game's own argument.
namespace host::thunks
{
    // How game code calls a context thunk: a cdecl function of one 32-bit
    // stack argument with a 32-bit result.
    using ContextThunkSig = Cdecl<GameAddress(std::int32_t)>;

    // The function of the system a context thunk hands each call to, with the
    // caller's argument, the thunk's context and the function the call reached
    // before. stdcall: it removes its three arguments. It is entered from game
    // code, so it runs its body under host::boundary::Enter.
    using ContextFunction = GameAddress(VLM_STDCALL*)(std::int32_t argument, void* context, GameAddress target);

    // An address game code can call as ContextThunkSig; each call becomes
    // function(argument, context, target) and returns its result. The code
    // stays for the life of the process. 0 when it cannot be placed.
    GameAddress MakeContextThunk(ContextFunction function, void* context, GameAddress target);
}
