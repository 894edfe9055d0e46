#pragma once

#include "Host/Sim/World/VoicePeer.h"

#include <nlohmann/json.hpp>

// The scenario's voice keys:
//
//   "voice_server": {"answer": "session"|"init_failed"|"none", "failure_code": N,
//                    "loss": L, "jitter_ms": J, "reorder": R, "duplicate": D,
//                    "dead": B, "answer_keepalives": B, "seed": S}
//
// Each throws std::runtime_error ("bad scenario: ...") for a value that does
// not fit.
namespace host::sim
{
    VoicePeer::Setup ParseVoiceServer(const nlohmann::json& value);
}
