/*
 * Builds a handling stub's machine code and places it in executable memory, returning its address.
 */
#include "Host/Public/HandlingStubs.h"

#include "Host/Kit/HandlingStubCode.h"
#include "Host/Public/CodePlacement.h"

namespace host::handling_stubs
{
    GameAddress Place(const Stub& stub)
    {
        return memory::PlaceCode(kit::BuildHandlingStub(stub));
    }
}
