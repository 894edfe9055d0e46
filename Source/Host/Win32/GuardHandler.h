#pragma once

namespace host::seh::detail
{
    // Unregisters the vectored handler behind Guard, if it was registered.
    // Guards that start afterwards run nothing and report a fault.
    void RemoveGuardHandler();
}
