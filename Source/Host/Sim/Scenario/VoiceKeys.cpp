/*
 * Turns the scenario's "voice_server" and "audio" objects into VoicePeer::Setup and AudioSetup,
 * and calls Fail for any unknown key or unfitting value. Absent options keep the setup type's
 * defaults, except that ParseAudio first names the speakers recording. ParseVoiceServer checks
 * each option as it meets it. ParseAudio checks the whole key list first, then that wav and a tone
 * are not both given, then each field.
 */
#include "Host/Sim/Scenario/VoiceKeys.h"

#include <fmt/format.h>

#include <limits>
#include <stdexcept>

namespace host::sim
{
    namespace
    {
        [[noreturn]] void Fail(const std::string& what)
        {
            throw std::runtime_error("bad scenario: " + what);
        }

        // Accepts any number from 0 to 1, both ends included: 0.25 passes, while 1.5 and "0.5"
        // fail. key only names the owning object in the message.
        double Share(const nlohmann::json& object, const char* field, const char* key = "voice_server")
        {
            const nlohmann::json& value = object[field];
            if (!value.is_number() || value.get<double>() < 0.0 || value.get<double>() > 1.0)
            {
                Fail(fmt::format("\"{}\" field {:?} must be a share from 0 to 1", key, field));
            }
            return value.get<double>();
        }

        // Reads an integer from 0 to most. With most 0xFF, 255 passes, while 256 and -1 fail. 3.0
        // also fails, because a float is not an integer.
        std::uint64_t Whole(const nlohmann::json& object, const char* field, std::uint64_t most)
        {
            const nlohmann::json& value = object[field];
            // Written by hand or parsed from text, a whole number may be held
            // signed or unsigned.
            if (!value.is_number_integer() || (!value.is_number_unsigned() && value.get<std::int64_t>() < 0) ||
                value.get<std::uint64_t>() > most)
            {
                Fail(fmt::format("\"voice_server\" field {:?} must be a whole number from 0 to {}", field, most));
            }
            return value.get<std::uint64_t>();
        }

        bool Flag(const nlohmann::json& object, const char* field, const char* key = "voice_server")
        {
            if (!object[field].is_boolean())
            {
                Fail(fmt::format("\"{}\" field {:?} must be true or false", key, field));
            }
            return object[field].get<bool>();
        }

        // A non-string entry becomes the empty string and so reaches Fail. A repeated fault just
        // sets the same flag again.
        void SetFault(audio_devices::AudioSetup& setup, const nlohmann::json& name)
        {
            const std::string fault = name.is_string() ? name.get<std::string>() : "";
            if (fault == "capture_init")
            {
                setup.failCaptureInit = true;
            }
            else if (fault == "capture_start")
            {
                setup.failCaptureStart = true;
            }
            else if (fault == "playback_init")
            {
                setup.failPlaybackInit = true;
            }
            else if (fault == "playback_start")
            {
                setup.failPlaybackStart = true;
            }
            else
            {
                Fail(R"("audio" field "fail" must list "capture_init", "capture_start", "playback_init" or "playback_start")");
            }
        }
    }

    VoicePeer::Setup ParseVoiceServer(const nlohmann::json& value)
    {
        if (!value.is_object())
        {
            Fail("\"voice_server\" must be an object of options");
        }
        VoicePeer::Setup setup;
        for (const auto& item : value.items())
        {
            const std::string& key = item.key();
            if (key == "answer")
            {
                // A non-string answer becomes empty and fails like an unknown word.
                const std::string answer = item.value().is_string() ? item.value().get<std::string>() : "";
                if (answer == "session")
                {
                    setup.answer = VoicePeer::Answer::Session;
                }
                else if (answer == "init_failed")
                {
                    setup.answer = VoicePeer::Answer::InitFailed;
                }
                else if (answer == "none")
                {
                    setup.answer = VoicePeer::Answer::Nothing;
                }
                else
                {
                    Fail(R"("voice_server" field "answer" must be "session", "init_failed" or "none")");
                }
            }
            else if (key == "failure_code")
            {
                // Whole has already capped the value at 0xFF, so the narrowing cast keeps it
                // unchanged.
                setup.failureCode = static_cast<std::uint8_t>(Whole(value, "failure_code", 0xFF));
            }
            else if (key == "loss")
            {
                setup.loss = Share(value, "loss");
            }
            else if (key == "jitter_ms")
            {
                // The 10000 cap keeps the value within range for the 32-bit cast.
                setup.jitterMs = static_cast<std::uint32_t>(Whole(value, "jitter_ms", 10000));
            }
            else if (key == "reorder")
            {
                setup.reorder = Share(value, "reorder");
            }
            else if (key == "duplicate")
            {
                setup.duplicate = Share(value, "duplicate");
            }
            else if (key == "dead")
            {
                setup.dead = Flag(value, "dead");
            }
            else if (key == "answer_keepalives")
            {
                setup.answerKeepalives = Flag(value, "answer_keepalives");
            }
            else if (key == "seed")
            {
                // The seed may be any unsigned 64-bit value, so only negatives and non-integers
                // fail.
                setup.seed = Whole(value, "seed", std::numeric_limits<std::uint64_t>::max());
            }
            else
            {
                Fail(fmt::format("\"voice_server\" has the unknown option {:?}", key));
            }
        }
        return setup;
    }

    audio_devices::AudioSetup ParseAudio(const nlohmann::json& value)
    {
        if (!value.is_object())
        {
            Fail("\"audio\" must be an object");
        }
        audio_devices::AudioSetup setup;
        // Recording the speakers is on by default, and only "record": false turns it off.
        setup.playbackWav = kSpeakersRecording;
        for (const auto& item : value.items())
        {
            const std::string& key = item.key();
            // Unknown keys are rejected before any field is read, so a typo fails even beside
            // valid fields.
            if (key != "tone_hz" && key != "amplitude" && key != "wav" && key != "record" && key != "fail")
            {
                Fail(fmt::format("\"audio\" has the unknown field {:?}", key));
            }
        }
        // "wav" and the tone fields are mutually exclusive. Giving neither leaves capture at
        // AudioSetup's default.
        if (value.contains("wav") && (value.contains("tone_hz") || value.contains("amplitude")))
        {
            Fail(R"("audio" takes either "wav" or a tone ("tone_hz", "amplitude"), not both)");
        }
        if (value.contains("wav"))
        {
            if (!value["wav"].is_string() || value["wav"].get<std::string>().empty())
            {
                Fail(R"("audio" field "wav" must be a file name)");
            }
            setup.capture = audio_devices::WavFile{value["wav"].get<std::string>()};
        }
        else if (value.contains("tone_hz") || value.contains("amplitude"))
        {
            // A tone with only one of its two fields keeps Tone's default for the other.
            audio_devices::Tone tone;
            if (value.contains("tone_hz"))
            {
                const nlohmann::json& hz = value["tone_hz"];
                // Both bounds are exclusive: 440 passes, while 0 and 24000 fail.
                if (!hz.is_number() || hz.get<double>() <= 0.0 || hz.get<double>() >= 24000.0)
                {
                    Fail(R"("audio" field "tone_hz" must be a frequency above 0 and below 24000)");
                }
                tone.frequency = hz.get<double>();
            }
            if (value.contains("amplitude"))
            {
                tone.amplitude = Share(value, "amplitude", "audio");
            }
            setup.capture = tone;
        }
        // Flag runs only when "record" is present, and it throws for a non-boolean value. Clearing
        // the name means no speakers recording.
        if (value.contains("record") && !Flag(value, "record", "audio"))
        {
            setup.playbackWav.clear();
        }
        if (value.contains("fail"))
        {
            if (!value["fail"].is_array())
            {
                Fail(R"("audio" field "fail" must be an array of device faults)");
            }
            // Each listed fault sets its own flag, and an empty array changes nothing.
            for (const nlohmann::json& fault : value["fail"])
            {
                SetFault(setup, fault);
            }
        }
        return setup;
    }
}
