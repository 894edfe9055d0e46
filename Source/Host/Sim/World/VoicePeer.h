#pragma once

#include "Host/Public/GameStructures.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <memory>
#include <optional>
#include <variant>

namespace voice::reference
{
    class VoiceServer;
    class VoiceBot;
}

// The voice side of the scripted game server: the reference voice server
// runs beside the simulated process on 127.0.0.1, the game server answers
// voice chat's session request (packet 223/14) with a fresh session on it,
// and bots stand in for other players who speak.
namespace host::sim
{
    class VoicePeer
    {
    public:
        // How the game server answers voice chat's request for a session.
        enum class Answer
        {
            Session,    // kind 1: fresh credentials and the server's endpoint
            InitFailed, // kind 0 with `failureCode`
            Nothing,    // no answer at all
        };

        struct Setup
        {
            Answer answer = Answer::Session;
            std::uint8_t failureCode = 1;
            double loss = 0;
            std::uint32_t jitterMs = 0;
            double reorder = 0;
            double duplicate = 0;
            bool dead = false;
            bool answerKeepalives = true;
            std::uint64_t seed = 1;
        };

        static VoicePeer& Instance();

        // Starts the voice server and listens for SA:MP's requests.
        void Start(const Setup& setup);
        void Stop();
        // The server's behaviour and the game server's answer change.
        void Change(const Setup& setup);
        bool Running() const noexcept
        {
            return server_ != nullptr;
        }
        voice::reference::VoiceServer& Server();

        // What a bot says: a tone or a file.
        struct Tone
        {
            double frequency = 440.0;
            double amplitude = 0.5;
        };
        using Speech = std::variant<Tone, std::filesystem::path>;

        // Player `id` (a remote player of SA:MP's pool, who gets a ped at
        // `position`) joins voice chat with a bot of its own and speaks for
        // `duration`; the speech goes on in real time after the call.
        void BotSpeaks(std::uint16_t id, const game::Vector3& position, const Speech& speech,
                       std::chrono::milliseconds duration);

    private:
        VoicePeer() = default;
        void OnSent(std::span<const std::uint8_t> bytes);
        voice::reference::VoiceBot& Bot(std::uint16_t id);

        Setup setup_;
        std::unique_ptr<voice::reference::VoiceServer> server_;
        std::map<std::uint16_t, std::unique_ptr<voice::reference::VoiceBot>> bots_;
    };
}
