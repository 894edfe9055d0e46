#include "Host/Sim/World/VoicePeer.h"

#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/FakePlayerPool.h"
#include "Host/Sim/World/FakeRakClient.h"
#include "Host/Sim/World/SampMessages.h"
#include "Shared/Public/BitStream.h"
#include "Tools/VoiceServer/VoiceBot.h"
#include "Tools/VoiceServer/VoiceServer.h"

#include <fmt/format.h>

#include <stdexcept>

namespace host::sim
{
    namespace
    {
        using namespace std::chrono_literals;

        // This is the sub-identifier after 223 that marks voice packets, in requests and answers
        // alike.
        constexpr std::uint8_t kVoiceSub = 14;
        constexpr std::uint8_t kInitFailedKind = 0;
        constexpr std::uint8_t kSessionKind = 1;
        constexpr std::uint32_t kLoopback = 0x7F000001;
        constexpr std::string_view kLoopbackText = "127.0.0.1";
        // How long a bot waits for the server's answer to its authentication.
        constexpr auto kBotAuthenticationTime = 3s;

        std::vector<std::uint8_t> VoicePacket(const BitStream& payload)
        {
            BitStream packet;
            packet.Write<std::uint8_t>(samp_messages::kIdCustomPacket);
            packet.Write<std::uint8_t>(kVoiceSub);
            packet.WriteStream(payload);
            // The bytes are copied out because `packet` ends with this function.
            const std::span<const std::uint8_t> bytes = packet.Bytes();
            return {bytes.begin(), bytes.end()};
        }
    }

    VoicePeer& VoicePeer::Instance()
    {
        static VoicePeer peer;
        return peer;
    }

    void VoicePeer::Start(const Setup& setup)
    {
        // setup_ is stored first because OnSent reads the answer kind from it for every packet
        // sent.
        setup_ = setup;
        voice::reference::VoiceServer::Options options;
        options.bindAddress = kLoopback;
        options.faults = {setup.loss, setup.jitterMs, setup.reorder, setup.duplicate};
        options.dead = setup.dead;
        options.answerKeepalives = setup.answerKeepalives;
        options.seed = setup.seed;
        // Every server log line goes into the scenario trace as a voice_server_event record.
        options.log = [](std::string_view line) {
            trace::Record({{"type", "voice_server_event"}, {"text", line}});
        };
        server_ = std::make_unique<voice::reference::VoiceServer>(options);
        trace::Record({{"type", "voice_server"}, {"port", server_->Port()}});
        // From here on, every packet the fake client sends is passed to OnSent.
        FakeRakClient::Instance().SetSentListener([this](std::span<const std::uint8_t> bytes) { OnSent(bytes); });
    }

    void VoicePeer::Stop()
    {
        // The listener goes first, so no packet sent later reaches OnSent, and its calls to
        // Server(), once the server is gone.
        FakeRakClient::Instance().SetSentListener(nullptr);
        // Bots are cleared before the server they authenticated against.
        bots_.clear();
        server_.reset();
    }

    void VoicePeer::Change(const Setup& setup)
    {
        setup_ = setup;
        // setup_ is replaced before Server() can throw, so the new answer kind holds even when no
        // server runs.
        Server().SetFaults({setup.loss, setup.jitterMs, setup.reorder, setup.duplicate});
        Server().SetDead(setup.dead);
        Server().SetAnswerKeepalives(setup.answerKeepalives);
    }

    voice::reference::VoiceServer& VoicePeer::Server()
    {
        if (!server_)
        {
            throw std::runtime_error(R"(no voice server runs: the scenario needs a "voice_server" key)");
        }
        return *server_;
    }

    void VoicePeer::OnSent(std::span<const std::uint8_t> bytes)
    {
        // Anything shorter than two bytes or not 223/14 is other traffic and is left alone.
        if (bytes.size() < 2 || bytes[0] != samp_messages::kIdCustomPacket || bytes[1] != kVoiceSub)
        {
            return;
        }
        // The session is issued for SA:MP's local player, as the pool reports it when the request
        // is sent.
        const std::uint16_t player = FakePlayerPool::Instance().LocalId();
        BitStream answer;
        switch (setup_.answer)
        {
        case Answer::Session: {
            const voice::reference::CredentialTexts texts = Server().IssueSessionTexts(player);
            // Kind 1 comes first, then the key and token bytes with no lengths before them, then
            // the host as a length byte and its text, then the voice server's 16-bit port.
            answer.Write<std::uint8_t>(kSessionKind);
            answer.WriteBytes(texts.key.data(), texts.key.size());
            answer.WriteBytes(texts.token.data(), texts.token.size());
            answer.Write<std::uint8_t>(static_cast<std::uint8_t>(kLoopbackText.size()));
            answer.WriteBytes(kLoopbackText.data(), kLoopbackText.size());
            answer.Write<std::uint16_t>(Server().Port());
            break;
        }
        case Answer::InitFailed:
            // Kind 0 comes first, then the one-byte failureCode from the setup.
            answer.Write<std::uint8_t>(kInitFailedKind);
            answer.Write<std::uint8_t>(setup_.failureCode);
            break;
        case Answer::Nothing:
            // The request is only traced, and voice chat gets no frame.
            trace::Record({{"type", "voice_request"}, {"player", player}, {"answer", "none"}});
            return;
        }
        // Only Session and InitFailed reach this point, since Nothing has already returned.
        trace::Record({{"type", "voice_request"},
                       {"player", player},
                       {"answer", setup_.answer == Answer::Session ? "session" : "init_failed"}});
        // The answer, framed as 223/14 followed by its payload, is handed to the fake client as
        // the next frame it delivers.
        FakeRakClient::Instance().DeliverNextFrame(VoicePacket(answer));
    }

    voice::reference::VoiceBot& VoicePeer::Bot(std::uint16_t id)
    {
        // operator[] adds an empty slot for a new id, which is filled below; a bot that exists
        // already is reused.
        std::unique_ptr<voice::reference::VoiceBot>& bot = bots_[id];
        if (!bot)
        {
            voice::reference::VoiceBot::Options options;
            options.server = {kLoopback, Server().Port()};
            options.playerId = id;
            // Credentials come straight from the server for player `id`, not through the 223/14
            // exchange the local player uses.
            options.credentials = Server().IssueSession(id);
            options.bindAddress = kLoopback;
            bot = std::make_unique<voice::reference::VoiceBot>(options);
        }
        // Authentication runs on every call, even for a bot made earlier, and waits up to 3
        // seconds. Only result 0 counts as success; an empty optional means no answer came.
        const std::optional<std::uint8_t> result = bot->Authenticate(kBotAuthenticationTime);
        if (result != std::uint8_t{0})
        {
            throw std::runtime_error(fmt::format("the voice bot of player {} could not authenticate ({})", id,
                                                 result ? fmt::format("result {}", *result) : "no answer"));
        }
        return *bot;
    }

    void VoicePeer::BotSpeaks(std::uint16_t id, const game::Vector3& position, const Speech& speech,
                              std::chrono::milliseconds duration)
    {
        FakePlayerPool& pool = FakePlayerPool::Instance();
        // A zero RemoteRecord is taken to mean the pool has no player with this id yet, so one is
        // added named Bot_<id>, such as Bot_7.
        if (pool.RemoteRecord(id) == 0)
        {
            pool.SetRemote(SampPlayer{.id = id, .name = fmt::format("Bot_{}", id)});
        }
        pool.SetRemotePosition(id, position);

        voice::reference::VoiceBot& bot = Bot(id);
        // The variant's alternative picks SpeakTone or SpeakWav; both report only whether the
        // speech was queued, so the call returns before the speech ends.
        const bool queued = std::visit(
            [&](const auto& what) {
                using What = std::decay_t<decltype(what)>;
                if constexpr (std::is_same_v<What, Tone>)
                {
                    return bot.SpeakTone(what.frequency, what.amplitude, duration);
                }
                else
                {
                    return bot.SpeakWav(what, duration);
                }
            },
            speech);
        if (!queued)
        {
            throw std::runtime_error(fmt::format("the voice bot of player {} could not speak", id));
        }
        trace::Record({{"type", "bot_speaks"},
                       {"player", id},
                       {"position", {position.x, position.y, position.z}},
                       {"ms", duration.count()}});
    }
}
