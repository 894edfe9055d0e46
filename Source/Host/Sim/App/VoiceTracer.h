#pragma once

namespace host::sim
{
    // Records voice chat's session in the trace: its state changes and the
    // datagrams it sends and receives (message type, sequence number, length
    // and, for one not taken, why). Watches from the client's start on.
    void StartVoiceTracer();
}
