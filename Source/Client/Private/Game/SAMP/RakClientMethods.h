#pragma once

#include "Host/Public/GameAddress.h"

// The three methods of SA:MP's RakClientInterface the system stands in for:
// sending a stream (slot 6), receiving a packet (slot 8) and sending an RPC
// (slot 25). Each asks NetClient, then calls the method it replaced. The
// replaced methods are kept for the life of the process.
namespace rak_client_methods
{
    // Puts ours into the method table of `rakClient`, keeping what was there.
    // A table that already holds ours (SA:MP creates its interface again) is
    // left as it is, so ours never ends up calling itself.
    void Replace(GameAddress rakClient);
}
