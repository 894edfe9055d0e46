// Steps of the voice server beside the simulated process and of the other
// players who speak through it.
#include "Host/Sim/Scenario/Steps/StepRow.h"
#include "Host/Sim/Scenario/Steps/StepValues.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/Scenario/VoiceKeys.h"
#include "Host/Sim/World/FakePlayerPool.h"
#include "Host/Sim/World/VoicePeer.h"
#include "Shared/Voice/VoiceProtocol.h"
#include "Tools/VoiceServer/VoiceServer.h"

#include <fmt/format.h>

#include <chrono>

namespace host::sim
{
    namespace
    {
        // Upper bound of bot_speaks' "player".
        constexpr std::int64_t kHighestPlayerId = 1003;
        // 600000 ms, which is ten minutes of speech.
        constexpr std::int64_t kLongestSpeechMs = 600'000;

        // The checked value of a bot_speaks step. speech holds either a tone or a WAV file path.
        struct BotSpeech
        {
            std::uint16_t player = 0;
            game::Vector3 position{};
            VoicePeer::Speech speech = VoicePeer::Tone{};
            std::chrono::milliseconds duration{0};
        };

        // "player" and "ms" are required. When "wav" is present it wins, and any "tone_hz" or
        // "amplitude" given beside it passes OnlyFields but is ignored. Example: {"player": 3,
        // "ms": 500} gives a tone with Tone's own defaults at the origin.
        BotSpeech CheckBotSpeaks(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& bot = step_values::Fields(value, {"player", "ms"}, step);
            step_values::OnlyFields(bot, {"player", "position", "ms", "tone_hz", "amplitude", "wav"}, step);
            BotSpeech speech;
            speech.player = static_cast<std::uint16_t>(step_values::Whole(
                bot["player"], 0, kHighestPlayerId, step, fmt::format(R"(a "player" from 0 to {})", kHighestPlayerId)));
            speech.position = step_values::OptionalPoint(bot, "position", step).value_or(game::Vector3{});
            speech.duration = std::chrono::milliseconds(step_values::Whole(
                bot["ms"], 0, kLongestSpeechMs, step, fmt::format(R"("ms" from 0 to {})", kLongestSpeechMs)));
            if (bot.contains("wav"))
            {
                // Only the field's type is checked here; the path is not looked up at this point.
                speech.speech = std::filesystem::path(step_values::Text(bot["wav"], step));
            }
            else
            {
                VoicePeer::Tone tone;
                // value_or keeps Tone's default for each field that is left out.
                tone.frequency = step_values::OptionalReal(bot, "tone_hz", step).value_or(tone.frequency);
                tone.amplitude = step_values::OptionalReal(bot, "amplitude", step).value_or(tone.amplitude);
                speech.speech = tone;
            }
            return speech;
        }

        void RunBotSpeaks(const BotSpeech& speech, const StepContext&)
        {
            VoicePeer::Instance().BotSpeaks(speech.player, speech.position, speech.speech, speech.duration);
        }

        // What the voice server sends the local player's session.
        struct ServerMessage
        {
            // Each kind names one datagram that RunServerSends can build.
            enum class Kind
            {
                AuthenticationResult,
                KeepaliveAnswer,
                Voice,
                Forged,
            };
            // Fields that a kind does not use stay 0.
            Kind kind = Kind::KeepaliveAnswer;
            std::uint8_t result = 0;
            std::uint16_t player = 0;
            std::uint32_t frame = 0;
            std::uint16_t length = 0;
        };

        // The fallback "" is never returned because Fields makes "message" required. Choice limits
        // the value to the four names, so anything that falls through the first three tests is
        // "forged".
        ServerMessage CheckServerMessage(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& message = step_values::Fields(value, {"message"}, step);
            step_values::OnlyFields(message, {"message", "result", "player", "frame", "length"}, step);
            ServerMessage checked;
            const std::string kind = step_values::Choice(message, "message", {"auth_result", "keepalive_answer",
                                                                              "voice", "forged"},
                                                         "", step);
            checked.kind = kind == "auth_result"        ? ServerMessage::Kind::AuthenticationResult
                           : kind == "keepalive_answer" ? ServerMessage::Kind::KeepaliveAnswer
                           : kind == "voice"            ? ServerMessage::Kind::Voice
                                                        : ServerMessage::Kind::Forged;
            // An absent field reads as 0. Example: "length": 70000 throws "voice_server_sends"
            // takes a "length" from 0 to 65535.
            const auto whole = [&](const char* field, std::int64_t most) -> std::int64_t {
                return message.contains(field)
                           ? step_values::Whole(message[field], 0, most, step,
                                                fmt::format("a {:?} from 0 to {}", field, most))
                           : 0;
            };
            checked.result = static_cast<std::uint8_t>(whole("result", 0xFF));
            checked.player = static_cast<std::uint16_t>(whole("player", 0xFFFF));
            // 0xFFFFFFFF fits in Whole's int64 bound, so every 32-bit frame number can be given.
            checked.frame = static_cast<std::uint32_t>(whole("frame", 0xFFFFFFFF));
            checked.length = static_cast<std::uint16_t>(whole("length", 0xFFFF));
            return checked;
        }

        // Sends to the session of the local player's id from FakePlayerPool. SendMessage and
        // SendRaw return false when that id has no session to send to. That is a run-time failure,
        // so it is thrown as std::runtime_error rather than StepValueError.
        void RunServerSends(const ServerMessage& message, const StepContext&)
        {
            voice::reference::VoiceServer& server = VoicePeer::Instance().Server();
            const std::uint16_t client = FakePlayerPool::Instance().LocalId();
            bool sent = false;
            switch (message.kind)
            {
            case ServerMessage::Kind::AuthenticationResult:
                sent = server.SendMessage(client, voice::AuthenticationResult(message.result));
                break;
            case ServerMessage::Kind::KeepaliveAnswer:
                sent = server.SendMessage(client, voice::KeepaliveAnswer());
                break;
            case ServerMessage::Kind::Voice:
                sent = server.SendMessage(
                    client, voice::ServerVoiceMessage(message.player, message.frame,
                                                      std::vector<std::uint8_t>(message.length, 0xF8)));
                break;
            case ServerMessage::Kind::Forged: {
                // The magic and a sequence, then a tag and a message nobody sealed.
                voice::Bytes forged(voice::kServerOverhead + 2);
                // The magic goes at the front, and every byte from offset 4 onward is random.
                std::copy(voice::kMagic.begin(), voice::kMagic.end(), forged.begin());
                voice::RandomBytes(std::span(forged).subspan(4));
                // SendRaw sends the buffer as it is, without building a message, so nothing seals
                // it.
                sent = server.SendRaw(client, forged);
                break;
            }
            }
            if (!sent)
            {
                throw std::runtime_error(
                    fmt::format("the voice server has no authenticated session of player {} to send to", client));
            }
            // Written only after a send succeeds; a failed send has already thrown.
            trace::Record({{"type", "voice_server_sent"}, {"to", client}});
        }

        // Errors from ParseVoiceServer come back as StepValueError with the step name in front,
        // for example "voice_server_set": followed by the parser's text, so the scenario reader
        // reports them like any other bad value.
        VoicePeer::Setup CheckServerSetup(const nlohmann::json& value, std::string_view step)
        {
            try
            {
                return ParseVoiceServer(value);
            }
            catch (const std::runtime_error& error)
            {
                throw StepValueError(fmt::format("{:?}: {}", step, error.what()));
            }
        }

        void RunServerSetup(const VoicePeer::Setup& setup, const StepContext&)
        {
            // The new setup applies from this step on, at run time.
            VoicePeer::Instance().Change(setup);
        }
    }

    // voice_server_set writes no trace record of its own, so its list of records is empty.
    std::vector<StepRow> VoiceStepRows()
    {
        return {
            MakeStepRow(
                "bot_speaks", &CheckBotSpeaks, &RunBotSpeaks,
                {{R"({"player": ID, "position": [x, y, z], "ms": N, "tone_hz": F, "amplitude": A, "wav": "file"})"},
                 "remote player ID (made \"Bot_ID\" when SA:MP's pool lacks it) gets a ped at `position` (default "
                 "the origin) and a voice bot: the bot takes a fresh session from the voice server, authenticates "
                 "(at most 3 s, else the run fails) and speaks for N ms of real time after the step: a tone of F Hz "
                 "(440) at A of full scale (0.5), or the `wav` file; needs the `voice_server` key and the net game",
                 {"bot_speaks"}}),
            MakeStepRow(
                "voice_server_sends", &CheckServerMessage, &RunServerSends,
                {{R"({"message": "auth_result"|"keepalive_answer"|"voice"|"forged", "result": R, "player": P, "frame": F, "length": L})"},
                 "the voice server sends the local player's authenticated session one more datagram, through its "
                 "faults: an authentication result R, a keepalive answer, the voice of player P (frame F, L bytes of "
                 "Opus-like filler, the length field L), or a forged datagram (the magic, then random bytes: its tag "
                 "does not verify)",
                 {"voice_server_sent"}}),
            MakeStepRow("voice_server_set", &CheckServerSetup, &RunServerSetup,
                        {{R"({...the "voice_server" options...})"},
                         "the voice server's options become these (those not named take their defaults): its faults, dead, whether it answers "
                         "keepalives, how the game server answers the next session request",
                         {}}),
        };
    }
}
