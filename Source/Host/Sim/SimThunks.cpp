#include "Host/Public/Thunks.h"

#include "Host/Public/Code.h"

#include <functional>

namespace host::thunks
{
    // The simulated game runs registered callables, not machine code: the
    // thunk is a callable at an address of its own that does what the
    // generated code does.
    GameAddress MakeContextThunk(ContextFunction function, void* context, GameAddress target)
    {
        std::function<ContextThunkSig::Function> thunk = [function, context, target](std::int32_t argument) {
            return function(argument, context, target);
        };
        return code::detail::Register(SignatureId<ContextThunkSig>(), std::move(thunk));
    }
}
