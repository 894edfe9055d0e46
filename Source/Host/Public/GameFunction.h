#pragma once

#include "Host/Public/Code.h"
#include "Host/Public/GameAddress.h"
#include "Host/Public/Signature.h"

namespace host
{
    // A function of the game process at a known address, together with its
    // signature: the one constant through which the function is called and
    // hooked, so that no caller pairs the two by hand.
    template <typename Sig>
    struct GameFunction;

    template <Convention C, typename R, typename... Args>
    struct GameFunction<Signature<C, R(Args...)>>
    {
        using Sig = Signature<C, R(Args...)>;

        GameAddress address = 0;

        R Call(Args... args) const
        {
            return code::Call<Sig>(address, args...);
        }
    };
}
