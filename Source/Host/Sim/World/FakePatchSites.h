#pragma once

#include "Host/Public/PerBuild.h"

// The game's and samp.dll's code as their images hold it at the places the
// patches manager changes that no other part of the simulated game lays out:
// the operands naming the game's streaming-file table, the copy of its
// user-files folder's text, the jump before the window's creation, the vehicle model info's call of the shared
// construction, the routines and runs of SA:MP's audio archive, and the
// single instructions the manager rewrites. The simulated game runs none of
// it (but the shared construction); the bytes are there so that every patch
// changes real bytes.
#include <string>

namespace host::sim
{
    void LayOutGamePatchSites();
    void LayOutSampPatchSites(const samp::Module& module);

    // What the game's code copies after the Documents path for its
    // user-files folder: as many 32-bit words as its operand at 0x74503A
    // says, from the address its operand at 0x74503F holds, as far as the
    // first zero.
    std::string UserFilesFolderText();
}
