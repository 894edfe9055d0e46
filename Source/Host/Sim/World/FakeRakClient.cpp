/*
 * Stands in for SA:MP's RakClient inside the simulated samp.dll. Define places the interface
 * factory, RakPeer's RPC-packet handler, a body for every method slot and the method table; Create
 * then runs the factory through its resolved address and keeps the interface. Server packets queue
 * in waiting_ and SA:MP's receive loop takes them one at a time through the receive slot; the
 * deallocate slot frees them, and handedOut_ tracks which packets are out. One mutex guards the
 * queues, handedOut_ and the sent listener. Every entry point that talks to SA:MP needs Create to
 * have run first.
 */
#include "Host/Sim/World/FakeRakClient.h"

#include "Host/Public/Memory.h"
#include "Host/Public/SampDescriptors.h"
#include "Host/Public/SampStructures.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/GameMemory.h"
#include "Host/Sim/World/SampImageLayout.h"
#include "Host/Sim/World/SampMessages.h"
#include "Shared/Public/RakNetStream.h"

#include <fmt/format.h>

#include <stdexcept>

namespace host::sim
{
    namespace
    {
        using SendSig = decltype(samp::slots::kSend)::Sig;
        using ReceiveSig = decltype(samp::slots::kReceive)::Sig;
        using DeallocateSig = decltype(samp::slots::kDeallocatePacket)::Sig;
        using IsConnectedSig = decltype(samp::slots::kIsConnected)::Sig;
        using RpcSig = decltype(samp::slots::kRpc)::Sig;
        // What the methods SA:MP never calls here are declared as.
        using OtherMethodSig = host::Thiscall<void(GameAddress)>;

        constexpr std::uint32_t kMethodCount = samp_image::kRakClientMethods;
        // The interface object after its method-table pointer.
        constexpr std::uint32_t kInterfaceSize = 0x40;

        // What SA:MP passes when it sends on its own.
        constexpr std::int32_t kPriority = 1;
        constexpr std::int32_t kReliability = 9;
        constexpr char kChannel = 0;

        // The server, as RakNet names the sender of what arrives.
        constexpr samp::PlayerId kServer{0x0100007F, 7777}; // 127.0.0.1

        // The value for a record's "id" field: the payload's first byte, or null for an empty
        // payload.
        nlohmann::ordered_json FirstByte(const std::vector<std::uint8_t>& bytes)
        {
            return bytes.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(bytes.front());
        }

        // A zero length skips the read entirely, so an empty payload never touches its address.
        std::vector<std::uint8_t> ReadGameBytes(GameAddress address, std::uint32_t length)
        {
            std::vector<std::uint8_t> bytes(length);
            if (length != 0)
            {
                memory::ReadBytes(address, bytes.data(), bytes.size());
            }
            return bytes;
        }

        // Reads the Packet header at the address, then the length bytes its data field points to.
        std::vector<std::uint8_t> PacketPayload(GameAddress packet)
        {
            const auto header = memory::Read<samp::Packet>(packet);
            return ReadGameBytes(header.data, header.length);
        }

        // What a sending method was handed: the stream's used bits and the
        // send options.
        nlohmann::ordered_json SentRecord(nlohmann::ordered_json record, GameAddress stream, std::int32_t priority,
                                          std::int32_t reliability, char channel)
        {
            // The stream object is read in game memory: its bytes and the number of bits written
            // to it.
            const BitStream bits = RakNetStreamView(stream).Read();
            record["bytes"] = trace::Hex(bits.Bytes());
            record["bits"] = bits.BitsWritten();
            record["priority"] = priority;
            record["reliability"] = reliability;
            // Widened so the record holds the channel as an integer.
            record["channel"] = static_cast<int>(channel);
            return record;
        }
    }

    // Function-local static, built on the first call and shared by every caller.
    FakeRakClient& FakeRakClient::Instance()
    {
        static FakeRakClient rakClient;
        return rakClient;
    }

    void FakeRakClient::Define(const samp::Module& module)
    {
        // Stored first because DefineMethods and every later Resolve use the module's base.
        module_ = module;
        DefineFunction(samp::functions::kCreateRakClientInterface.Resolve(module),
                       [this] { return CreateInterface(); });
        // RakPeer's handler of one RPC packet: what reaches it is what SA:MP
        // runs.
        DefineFunction(samp::functions::kRakPeerHandleRpcPacket.Resolve(module),
                       [](GameAddress, GameAddress data, std::uint32_t length, samp::PlayerId) {
                           // The RakPeer pointer and the sender are ignored; only the packet's
                           // bytes decide the result.
                           const std::optional<samp_messages::ReceivedRpc> rpc =
                               samp_messages::ReadRpcPacket(ReadGameBytes(data, length));
                           if (!rpc)
                           {
                               // RakNet refuses a packet it cannot read a header from.
                               return false;
                           }
                           trace::Record({{"type", "samp_rpc"},
                                          {"id", rpc->id},
                                          {"param_bits", rpc->params.BitsWritten()},
                                          {"bytes", trace::Hex(rpc->params.Bytes())}});
                           return true;
                       });
        // Runs last, so the factory defined above can return interfaces whose table DefineMethods
        // writes.
        DefineMethods();
    }

    void FakeRakClient::DefineMethods()
    {
        // The address of a slot's method body inside the image's RakClient code area.
        const auto body = [this](std::uint32_t slot) {
            return samp_image::MethodBody(module_.base, samp_image::kRakClientCode, slot);
        };
        // Every slot first gets a body that throws with its slot number. The five slots SA:MP uses
        // are defined again after this loop.
        for (std::uint32_t slot = 0; slot < kMethodCount; ++slot)
        {
            DefineFunction<OtherMethodSig>(body(slot), [slot](GameAddress) {
                throw std::logic_error(
                    fmt::format("SA:MP called method {} of its RakClientInterface, which the simulation lacks", slot));
            });
        }
        DefineFunction<SendSig>(
            body(samp::slots::kSend.index),
            [this](GameAddress, GameAddress stream, std::int32_t priority, std::int32_t reliability, char channel) {
                trace::Record(SentRecord({{"type", "sent_packet"}}, stream, priority, reliability, channel));
                // The listener is copied under the lock and called outside it. It may then call
                // SetSentListener or DeliverNextFrame, which take the same non-recursive mutex,
                // without deadlocking.
                SentListener listener;
                {
                    std::lock_guard lock(mutex_);
                    listener = sentListener_;
                }
                if (listener)
                {
                    listener(RakNetStreamView(stream).Read().Bytes());
                }
                // A send always reports success.
                return true;
            });
        // Returns 0 once nothing is waiting, which ends the receive loop.
        DefineFunction<ReceiveSig>(body(samp::slots::kReceive.index), [this](GameAddress) { return NextPacket(); });
        DefineFunction<DeallocateSig>(body(samp::slots::kDeallocatePacket.index),
                                      [this](GameAddress, GameAddress packet) { FreePacket(packet); });
        DefineFunction<IsConnectedSig>(body(samp::slots::kIsConnected.index), [](GameAddress) { return true; });
        // The trailing bool is ignored, and id is a pointer to the RPC number, read as a 32-bit
        // value.
        DefineFunction<RpcSig>(body(samp::slots::kRpc.index), [](GameAddress, GameAddress id, GameAddress stream,
                                                                 std::int32_t priority, std::int32_t reliability,
                                                                 char channel, bool) {
            trace::Record(SentRecord({{"type", "sent_rpc"}, {"id", memory::Read<std::uint32_t>(id)}}, stream, priority,
                                     reliability, channel));
            return true;
        });

        // The table points at the bodies defined above, and CreateInterface writes its address
        // into each interface.
        methodTable_ = samp_image::WriteMethodTable(module_.base, samp_image::kRakClientTable,
                                                    samp_image::kRakClientCode, kMethodCount);
    }

    // Called by game code through the factory. The block holds RakPeer first and the interface
    // kRakPeerBeforeRakClient bytes in; HandRpcPacket subtracts the same offset to get RakPeer
    // back.
    GameAddress FakeRakClient::CreateInterface()
    {
        // RakPeer and the interface are one object, the interface inside it.
        const GameAddress peer = AllocateObject(samp::kRakPeerBeforeRakClient + kInterfaceSize);
        const GameAddress rakClient = peer + samp::kRakPeerBeforeRakClient;
        memory::Write<GameAddress>(rakClient, methodTable_);
        return rakClient;
    }

    GameAddress FakeRakClient::Create()
    {
        // Goes through the game-side factory, which runs CreateInterface.
        interface_ = samp::functions::kCreateRakClientInterface.Resolve(module_).Call();
        return interface_;
    }

    void FakeRakClient::RequireInterface() const
    {
        if (interface_ == 0)
        {
            throw std::runtime_error("SA:MP has no connection yet: its net game has not been created (a {\"net_game\": "
                                     "true} step creates it)");
        }
    }

    bool FakeRakClient::HandRpcPacket(std::span<const std::uint8_t> packet)
    {
        RequireInterface();
        const GameBytes data(packet);
        // The peer address is the interface minus the offset CreateInterface added.
        return samp::functions::kRakPeerHandleRpcPacket.Resolve(module_).Call(
            interface_ - samp::kRakPeerBeforeRakClient, data.Address(), static_cast<std::uint32_t>(packet.size()),
            kServer);
    }

    void FakeRakClient::DeliverPacket(std::vector<std::uint8_t> payload)
    {
        RequireInterface();
        {
            std::lock_guard lock(mutex_);
            // The lock is released before the loop, because the receive slot's NextPacket takes
            // the same mutex.
            waiting_.push_back(std::move(payload));
        }
        // SA:MP's receive loop, through the entries the table holds now.
        while (const GameAddress packet = samp::slots::kReceive.Call(interface_))
        {
            // The payload is read before deallocation, because FreePacket releases the block.
            const std::vector<std::uint8_t> bytes = PacketPayload(packet);
            trace::Record({{"type", "samp_packet"}, {"id", FirstByte(bytes)}, {"bytes", trace::Hex(bytes)}});
            samp::slots::kDeallocatePacket.Call(interface_, packet);
        }
    }

    // Only queues the packet; the interface is checked when ReceiveInFrame delivers it.
    void FakeRakClient::DeliverNextFrame(std::vector<std::uint8_t> payload)
    {
        std::lock_guard lock(mutex_);
        nextFrame_.push_back(std::move(payload));
    }

    void FakeRakClient::ReceiveInFrame()
    {
        std::vector<std::vector<std::uint8_t>> arrived;
        {
            std::lock_guard lock(mutex_);
            // Swapping empties nextFrame_ under the lock. Anything queued while these packets are
            // delivered, such as an answer from the sent listener, waits for the next frame, and
            // DeliverPacket is free to take the lock.
            arrived.swap(nextFrame_);
        }
        for (std::vector<std::uint8_t>& payload : arrived)
        {
            DeliverPacket(std::move(payload));
        }
    }

    void FakeRakClient::SetSentListener(SentListener listener)
    {
        std::lock_guard lock(mutex_);
        sentListener_ = std::move(listener);
    }

    // Returns 0 when nothing waits; otherwise it builds a RakNet packet from the oldest payload.
    GameAddress FakeRakClient::NextPacket()
    {
        std::vector<std::uint8_t> payload;
        {
            std::lock_guard lock(mutex_);
            if (waiting_.empty())
            {
                return 0;
            }
            payload = std::move(waiting_.front());
            waiting_.pop_front();
        }
        // The packet and its payload in one block, as RakNet allocates them.
        const GameAddress packet = AllocateObject(sizeof(samp::Packet) + payload.size());
        samp::Packet header{};
        header.binaryAddress = kServer.binaryAddress;
        header.port = kServer.port;
        header.length = static_cast<std::uint32_t>(payload.size());
        header.bitSize = header.length * 8;
        header.data = packet + sizeof(samp::Packet);
        memory::Write(packet, header);
        memory::WriteBytes(header.data, payload.data(), payload.size());
        // Only packets recorded here are accepted by FreePacket.
        std::lock_guard lock(mutex_);
        handedOut_.insert(packet);
        return packet;
    }

    void FakeRakClient::FreePacket(GameAddress packet)
    {
        {
            std::lock_guard lock(mutex_);
            // Zero erased means an unknown or already freed packet; the throw happens before
            // memory is read or freed.
            if (handedOut_.erase(packet) == 0)
            {
                throw std::logic_error(
                    fmt::format("SA:MP's RakNet was asked to free {:#010x}, which is no packet it handed out", packet));
            }
        }
        // Read before Free so the trace can still show the payload.
        const std::vector<std::uint8_t> bytes = PacketPayload(packet);
        trace::Record({{"type", "packet_freed"}, {"id", FirstByte(bytes)}, {"bytes", trace::Hex(bytes)}});
        memory::Free(packet);
    }

    bool FakeRakClient::SendRpc(std::uint32_t id, const BitStream& params)
    {
        RequireInterface();
        const RakNetStreamObject stream(params);
        // The slot takes the RPC number by address, so its four bytes are placed in game memory in
        // host byte order.
        const GameBytes rpcId(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&id), sizeof(id)));
        // The trailing false fills the RPC slot's final bool argument.
        return samp::slots::kRpc.Call(interface_, rpcId.Address(), stream.Address(), kPriority, kReliability, kChannel,
                                      false);
    }

    bool FakeRakClient::Send(const BitStream& bits)
    {
        RequireInterface();
        const RakNetStreamObject stream(bits);
        return samp::slots::kSend.Call(interface_, stream.Address(), kPriority, kReliability, kChannel);
    }
}
