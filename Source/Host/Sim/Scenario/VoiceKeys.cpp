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

        double Share(const nlohmann::json& object, const char* field)
        {
            const nlohmann::json& value = object[field];
            if (!value.is_number() || value.get<double>() < 0.0 || value.get<double>() > 1.0)
            {
                Fail(fmt::format("\"voice_server\" field {:?} must be a share from 0 to 1", field));
            }
            return value.get<double>();
        }

        std::uint64_t Whole(const nlohmann::json& object, const char* field, std::uint64_t most)
        {
            const nlohmann::json& value = object[field];
            if (!value.is_number_unsigned() || value.get<std::uint64_t>() > most)
            {
                Fail(fmt::format("\"voice_server\" field {:?} must be a whole number from 0 to {}", field, most));
            }
            return value.get<std::uint64_t>();
        }

        bool Flag(const nlohmann::json& object, const char* field)
        {
            if (!object[field].is_boolean())
            {
                Fail(fmt::format("\"voice_server\" field {:?} must be true or false", field));
            }
            return object[field].get<bool>();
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
                setup.failureCode = static_cast<std::uint8_t>(Whole(value, "failure_code", 0xFF));
            }
            else if (key == "loss")
            {
                setup.loss = Share(value, "loss");
            }
            else if (key == "jitter_ms")
            {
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
                setup.seed = Whole(value, "seed", std::numeric_limits<std::uint64_t>::max());
            }
            else
            {
                Fail(fmt::format("\"voice_server\" has the unknown option {:?}", key));
            }
        }
        return setup;
    }
}
