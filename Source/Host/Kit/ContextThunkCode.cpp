#include "Host/Kit/ContextThunkCode.h"

#include "Host/Kit/CodeEmitter.h"

std::vector<std::uint8_t> kit::BuildContextThunk(std::uint32_t thunkAddress, const ContextThunkSpec& spec)
{
    // On entry [esp] is the caller's return address and [esp+4] its argument;
    // after the two pushes the argument lies at [esp+0x0C].
    CodeEmitter thunk(thunkAddress);
    thunk.PushImm32(spec.target);
    thunk.PushImm32(spec.context);
    thunk.Bytes({0xFF, 0x74, 0x24, 0x0C}); // push dword [esp+0x0C]
    thunk.CallTo(spec.function);           // removes the three pushes
    thunk.Ret(0);
    return thunk.Take();
}
