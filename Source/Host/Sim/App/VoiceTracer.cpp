/*
 * Turns voice chat's observer callbacks into trace records: a voice_state record for each state
 * change and a voice_datagram record for each datagram, marked sent or received. StartVoiceTracer
 * hands the one static tracer to the VoiceChat singleton, but only when that singleton already
 * exists; called before then, it attaches nothing.
 */
#include "Host/Sim/App/VoiceTracer.h"

#include "Client/Private/Voice/VoiceChat.h"
#include "Client/Private/Voice/VoiceObserver.h"
#include "Host/Sim/Scenario/Trace.h"

namespace host::sim
{
    namespace
    {
        class VoiceTracer final : public IVoiceObserver
        {
        public:
            void StateChanged(std::uint32_t from, std::uint32_t to) override
            {
                trace::Record({{"type", "voice_state"}, {"from", from}, {"to", to}});
            }

            void DatagramSent(std::uint8_t type, std::uint64_t sequence, std::size_t length) override
            {
                trace::Record({{"type", "voice_datagram"},
                               {"direction", "sent"},
                               {"message", type},
                               {"sequence", sequence},
                               {"length", length}});
            }

            void DatagramReceived(std::uint8_t type, std::uint64_t sequence, std::size_t length,
                                  std::string_view dropped) override
            {
                nlohmann::ordered_json record = {{"type", "voice_datagram"},
                                                 {"direction", "received"},
                                                 {"message", type},
                                                 {"sequence", sequence},
                                                 {"length", length}};
                // The dropped field appears only for a received datagram with a reason, so its
                // absence marks one that was taken.
                if (!dropped.empty())
                {
                    record["dropped"] = dropped;
                }
                trace::Record(std::move(record));
            }
        };
    }

    void StartVoiceTracer()
    {
        // Static, so the observer pointer stays valid for the rest of the program; calling again
        // reuses the same object.
        static VoiceTracer tracer;
        if (Singleton<VoiceChat>::IsInitialized())
        {
            Singleton<VoiceChat>::Get().SetObserver(&tracer);
        }
    }
}
