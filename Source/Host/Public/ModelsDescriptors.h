#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/GameFunction.h"
#include "Host/Public/Signature.h"

// What the custom models use of the game executable.
namespace game::functions
{
    // CBaseModelInfo* CFileLoader::LoadObject(const char* line): one line of
    // an object section of the item definitions.
    inline constexpr host::GameFunction<host::Cdecl<GameAddress(GameAddress)>> kLoadObjectLine{0x5B3C60};
}
