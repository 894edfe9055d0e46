/*
 * Feeds one fuzz input through the network client's incoming paths and aborts on any broken rule,
 * so the fuzzer keeps the input as a crash. Net() builds a single Client on first use; it
 * configures the process log, the UI with a page that drops its calls, and the network client with
 * a logo filter and two reading sinks. That setup runs once per process before any input arrives.
 * FeedThroughClient picks the path by the first byte: the custom packet id goes through the
 * receive route, and everything else goes through the RPC decision. A rebuilt RPC is decided a
 * second time to check that it round-trips.
 */
#include "ClientFeed.h"

#include "Client/Private/Game/SAMP/IncomingPacket.h"
#include "Client/Private/Game/SAMP/IncomingRpc.h"
#include "Client/Private/Game/SAMP/Messages/CustomPackets.h"
#include "Client/Private/Game/SAMP/NetClient.h"
#include "Client/Private/UI/CEFUI.h"
#include "Host/Sim/World/Process.h"
#include "Shared/Public/Logger.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace traffic_fuzz
{
    namespace
    {
        // Aborts instead of throwing, so that a broken rule counts as a fuzzer crash rather than
        // an exception some caller might swallow.
        void Check(bool holds, const char* what)
        {
            if (!holds)
            {
                std::fprintf(stderr, "client traffic check failed: %s\n", what);
                std::abort();
            }
        }

        // Receives the UI's page calls and drops them, checking only that each script text is
        // non-empty.
        class DiscardingPage : public IBrowser
        {
        public:
            void ExecuteJavaScript(const std::string& code) override
            {
                Check(!code.empty(), "a page call has a text");
            }
            std::string_view Name() const override
            {
                return "UI/Main";
            }
        };

        // Reads what the client hands over, as the real subsystems will.
        class ReadingServerInterface : public IServerInterfaceSink
        {
        public:
            bool HasBrowser() const override
            {
                return true;
            }
            bool IsOpen() const override
            {
                return open_;
            }
            // Marks the interface open before the parameters are read, so IsOpen reports true from
            // the first Open until Close.
            void Open(const std::string& name, BitStream& parameters) override
            {
                open_ = true;
                Drain(name, parameters);
            }
            void Event(const std::string& name, BitStream& parameters) override
            {
                Drain(name, parameters);
            }
            void Close() override
            {
                open_ = false;
            }

        private:
            // Reads single bytes until Read fails, so any parameter stream a handler passes on is
            // consumed to its end whatever its length. A name longer than 255 characters aborts.
            static void Drain(const std::string& name, BitStream& parameters)
            {
                Check(name.size() <= 255, "a name fits its length");
                std::uint8_t byte = 0;
                while (parameters.Read(byte))
                {
                }
            }

            bool open_ = false;
        };

        class ReadingVoiceChat : public IVoiceChatSink
        {
        public:
            // Keeps nothing from the session; only the address length is checked.
            void StartSession(const Session& session) override
            {
                Check(session.address.size() <= 255, "an address fits its length");
            }
            void SetAllowed(bool) override {}
            void InitFailed(std::uint8_t) override {}
        };

        // Holds the two sinks whose addresses the network client is given, so they must live as
        // long as it does.
        struct Client
        {
            Client()
            {
                // The log goes to its file only: a line on the terminal for
                // every input would slow the fuzzer down to the terminal's pace.
                host::sim::ProcessConfig config;
                config.echoConsole = false;
                host::sim::Process::Current().Configure(std::move(config), {});
                // The log file sits in the system temp directory, so every fuzz run appends to the
                // same file.
                const auto log = std::filesystem::temp_directory_path() / "velmora-fuzz-traffic.log";
                Singleton<Logger>::Initialize(log.string());
                Singleton<CEFUI>::Initialize();
                // The UI gets its page before the network client exists, so that handlers calling
                // into the UI find a browser.
                Singleton<CEFUI>::Get().SetBrowser(std::make_shared<DiscardingPage>());
                Singleton<NetClient>::Initialize();
                NetClient& net = Singleton<NetClient>::Get();
                net.SetLogoFilter(LogoFilter(LogoFilter::Branding{{"velmora", "vlm"}, {"velmora one", "velmora two"}}));
                // Both sinks are members of the function-local static Client, so these pointers
                // stay valid for the rest of the process.
                net.SetServerInterfaceSink(&serverInterface);
                net.SetVoiceChatSink(&voiceChat);
            }

            ReadingServerInterface serverInterface;
            ReadingVoiceChat voiceChat;
        };

        NetClient& Net()
        {
            // The static is built on the first call only, so every later input reuses one
            // configured client and any state earlier inputs left in it.
            static Client client;
            return Singleton<NetClient>::Get();
        }

        void FeedRpc(std::span<const std::uint8_t> packet)
        {
            BitStream left;
            // Copies the parameters after the handler has run, so that left holds the stream as
            // the handler left it. The rebuilt packet must reproduce exactly this.
            const auto decision = samp::traffic::DecideIncomingRpc(packet, [&](std::uint8_t id, BitStream& parameters) {
                const bool passes = Net().OnIncomingRpc(id, parameters);
                left = parameters;
                return passes;
            });
            using Delivery = samp::traffic::RpcDecision::Delivery;
            // Aborts if the decision ever swallows a packet. Any decision other than Rebuilt has
            // nothing further to check.
            Check(decision.delivery != Delivery::Consumed, "every RPC goes on to SA:MP");
            if (decision.delivery != Delivery::Rebuilt)
            {
                return;
            }
            // The rebuilt packet takes apart into what the handler left.
            BitStream again;
            // Decides the rebuilt bytes again with a handler that changes nothing. The result must
            // be Rebuilt once more, with parameters equal to left and a packet identical to the
            // first rebuild, so rebuilding is a fixed point.
            const auto rebuilt = samp::traffic::DecideIncomingRpc(decision.packet.Bytes(),
                                                                  [&](std::uint8_t, BitStream& parameters) {
                                                                      again = parameters;
                                                                      return true;
                                                                  });
            Check(rebuilt.delivery == Delivery::Rebuilt, "a rebuilt RPC takes apart again");
            Check(again == left, "a rebuilt RPC carries the parameters the handler left");
            Check(rebuilt.packet == decision.packet, "rebuilding is stable");
        }
    }

    void FeedThroughClient(std::span<const std::uint8_t> packet)
    {
        // An empty packet has no first byte to test, so it goes down the RPC path.
        if (!packet.empty() && packet[0] == samp::messages::kCustomPacketId)
        {
            // The route's result must be false for the custom packet id, meaning it is not passed
            // on.
            Check(!samp::traffic::RouteIncomingPacket(packet, Net()), "packet 223 never reaches SA:MP");
            return;
        }
        FeedRpc(packet);
    }
}
