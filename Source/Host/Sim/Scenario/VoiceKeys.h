#pragma once

#include "Host/Sim/SimAudioDevices.h"
#include "Host/Sim/World/VoicePeer.h"

#include <nlohmann/json.hpp>

// The scenario's voice keys:
//
//   "voice_server": {"answer": "session"|"init_failed"|"none", "failure_code": N,
//                    "loss": L, "jitter_ms": J, "reorder": R, "duplicate": D,
//                    "dead": B, "answer_keepalives": B, "seed": S}
//   "audio": {"tone_hz": F, "amplitude": A, "wav": "file", "record": B,
//             "fail": ["capture_init"|"capture_start"|"playback_init"|"playback_start", ...]}
//
// Each throws std::runtime_error ("bad scenario: ...") for a value that does
// not fit.
namespace host::sim
{
    VoicePeer::Setup ParseVoiceServer(const nlohmann::json& value);

    // The sound card's setup; the recording, when asked for, is the relative
    // path kSpeakersRecording, which the run puts into its folder.
    audio_devices::AudioSetup ParseAudio(const nlohmann::json& value);

    inline constexpr const char* kSpeakersRecording = "speakers.wav";
}
