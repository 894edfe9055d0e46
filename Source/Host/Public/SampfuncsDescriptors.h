#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/Signature.h"
#include "Host/Public/SystemFunction.h"

#include <string_view>

// The SAMPFUNCS plug-in, an outside module some players load into the game.
namespace sampfuncs
{
    inline constexpr std::u16string_view kModuleName = u"SAMPFUNCS.asi";

    // bool SAMPFUNCS::isConsoleOpened(), a member that reads no field of its
    // object: called on a null object.
    inline constexpr host::SystemFunction<host::Thiscall<bool(GameAddress)>> kIsConsoleOpened{
        kModuleName, "?isConsoleOpened@SAMPFUNCS@@QAE_NXZ"};
}
