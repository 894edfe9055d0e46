/*
 * Asks PlaceCode for kContextThunkSize bytes and fills them with BuildContextThunk, given the
 * chosen address. The function and context pointers are narrowed to 32 bits, which is their full
 * width in a 32-bit process.
 */
#include "Host/Public/Thunks.h"

#include "Host/Kit/ContextThunkCode.h"
#include "Host/Public/CodePlacement.h"

#include <cstdint>

namespace host::thunks
{
    GameAddress MakeContextThunk(ContextFunction function, void* context, GameAddress target)
    {
        const kit::ContextThunkSpec spec{
            .function = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(function)),
            .context = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(context)),
            .target = target,
        };
        return memory::PlaceCode(kit::kContextThunkSize,
                                 [&](GameAddress address) { return kit::BuildContextThunk(address, spec); });
    }
}
