/*
 * Stands in for three virtual methods of SA:MP's RakClientInterface by writing our entry addresses
 * into its method table and keeping the previous entries in atomics. Each entry runs its body
 * inside host::boundary::Enter. Each body copies the outgoing stream or the incoming packet bytes
 * and asks NetClient. It then either calls the saved method, with the RPC stream possibly
 * rewritten, or drops the message. The saved addresses are only meaningful after Replace has run
 * on the interface.
 */
#include "Client/Private/Game/SAMP/RakClientMethods.h"

#include "Client/Private/Game/SAMP/IncomingPacket.h"
#include "Client/Private/Game/SAMP/NetClient.h"
#include "Host/Public/Boundary.h"
#include "Host/Public/Code.h"
#include "Host/Public/Memory.h"
#include "Host/Public/Platform.h"
#include "Host/Public/SampDescriptors.h"
#include "Host/Public/SampStructures.h"
#include "Shared/Public/BitStream.h"
#include "Shared/Public/RakNetStream.h"

#include <atomic>
#include <cstddef>
#include <optional>
#include <vector>

namespace rak_client_methods
{
    namespace
    {
        using SendSig = decltype(samp::slots::kSend)::Sig;
        using ReceiveSig = decltype(samp::slots::kReceive)::Sig;
        using RpcSig = decltype(samp::slots::kRpc)::Sig;

        // The first 104 bytes of the table: slots 0 to 25.
        constexpr std::size_t kReplacedTableBytes = 104;
        // An outgoing packet starting with this id carries a 32-bit timestamp before its real id;
        // Send skips it so that NetClient sees the real id.
        constexpr std::uint8_t kTimestampMarker = 40;
        constexpr std::size_t kTimestampBits = 32;

        // What the table held before ours.
        std::atomic<GameAddress> savedSend{0};
        std::atomic<GameAddress> savedReceive{0};
        std::atomic<GameAddress> savedRpc{0};

        NetClient& Net()
        {
            return Singleton<NetClient>::Get();
        }

        // NetClient gets only the id and the bits after it. The stream forwarded is SA:MP's own
        // and unchanged, so here NetClient can drop an outgoing packet but not rewrite it. A drop
        // returns true, as a successful send would.
        bool Send(GameAddress rakClient, GameAddress stream, std::int32_t priority, std::int32_t reliability,
                  char channel)
        {
            // A copy of the stream; the object itself is not moved.
            BitStream bits = RakNetStreamView(stream).Read();
            // The copy may carry SA:MP's read position; reading starts from the first bit so the
            // id is the first byte.
            bits.SetReadOffset(0);
            std::uint8_t id = 0;
            // A stream too short to hold an id goes straight to the saved method without asking
            // NetClient.
            if (bits.Read(id))
            {
                if (id == kTimestampMarker && bits.IgnoreBits(kTimestampBits))
                {
                    // If fewer than 32 bits follow the marker, the marker itself stays the id.
                    bits.Read(id);
                }
                BitStream rest;
                bits.ReadBitsInto(rest, bits.BitsUnread());
                if (!Net().OnOutgoingPacket(id, rest))
                {
                    return true;
                }
            }
            return host::code::Call<SendSig>(savedSend.load(), rakClient, stream, priority, reliability, channel);
        }

        // Hands a refused packet back to RakNet through slot 9.
        void Free(GameAddress rakClient, GameAddress packet)
        {
            samp::slots::kDeallocatePacket.Call(rakClient, packet);
        }

        GameAddress Receive(GameAddress rakClient)
        {
            // The original receive runs first; this only filters the packet it returns.
            const GameAddress packet = host::code::Call<ReceiveSig>(savedReceive.load(), rakClient);
            if (packet == 0)
            {
                return 0;
            }
            const auto length = host::memory::Read<std::uint32_t>(packet + offsetof(samp::Packet, length));
            const auto data = host::memory::Read<GameAddress>(packet + offsetof(samp::Packet, data));
            // An empty packet, or one without data, is passed on without NetClient seeing it.
            if (length == 0 || data == 0)
            {
                return packet;
            }
            std::vector<std::uint8_t> bytes(length);
            host::memory::ReadBytes(data, bytes.data(), length);
            if (!samp::traffic::RouteIncomingPacket(bytes, Net()))
            {
                // A refused packet is given back to RakNet, and 0 is returned, the same result the
                // original gives when it has no packet.
                Free(rakClient, packet);
                return 0;
            }
            return packet;
        }

        bool Rpc(GameAddress rakClient, GameAddress idAddress, GameAddress stream, std::int32_t priority,
                 std::int32_t reliability, char channel, bool shiftTimestamp)
        {
            // The RPC id is read as a 32-bit value from the address SA:MP passes.
            const auto id = host::memory::Read<std::uint32_t>(idAddress);
            const RakNetStreamView view(stream);
            BitStream bits = view.Read();
            // Kept so that the parameters can be compared after NetClient has had them, telling an
            // untouched RPC from a rewritten one.
            const BitStream sent = bits;
            bits.SetReadOffset(0);
            if (!Net().OnOutgoingRpc(id, bits))
            {
                return true;
            }
            // Unchanged parameters: SA:MP's stream goes on untouched.
            if (bits == sent)
            {
                return host::code::Call<RpcSig>(savedRpc.load(), rakClient, idAddress, stream, priority, reliability,
                                                channel, shiftTimestamp);
            }
            // Rewritten: into SA:MP's stream when its buffer holds the new
            // bits, else into a stream object of ours for this one call.
            if (view.Replace(bits))
            {
                return host::code::Call<RpcSig>(savedRpc.load(), rakClient, idAddress, stream, priority, reliability,
                                                channel, shiftTimestamp);
            }
            // This stream lives only for this call. It takes the read offset SA:MP's stream had,
            // so the saved method starts reading from the same place.
            RakNetStreamObject own(bits);
            own.View().SetReadOffset(view.ReadOffset());
            return host::code::Call<RpcSig>(savedRpc.load(), rakClient, idAddress, own.Address(), priority,
                                            reliability, channel, shiftTimestamp);
        }

        // The entries SA:MP calls: foreign code calling into the system.
        bool VLM_THISCALL SendEntry(GameAddress rakClient, GameAddress stream, std::int32_t priority,
                                    std::int32_t reliability, char channel)
        {
            return host::boundary::Enter([&] { return Send(rakClient, stream, priority, reliability, channel); });
        }

        GameAddress VLM_THISCALL ReceiveEntry(GameAddress rakClient)
        {
            return host::boundary::Enter([&] { return Receive(rakClient); });
        }

        bool VLM_THISCALL RpcEntry(GameAddress rakClient, GameAddress idAddress, GameAddress stream,
                                   std::int32_t priority, std::int32_t reliability, char channel, bool shiftTimestamp)
        {
            return host::boundary::Enter([&] {
                return Rpc(rakClient, idAddress, stream, priority, reliability, channel, shiftTimestamp);
            });
        }

        struct Entries
        {
            GameAddress send;
            GameAddress receive;
            GameAddress rpc;
        };

        const Entries& Ours()
        {
            // Built once on first use, so the addresses ReplaceSlot compares against stay the same
            // on every call.
            static const Entries entries{host::code::AddressOf<SendSig>(&SendEntry),
                                         host::code::AddressOf<ReceiveSig>(&ReceiveEntry),
                                         host::code::AddressOf<RpcSig>(&RpcEntry)};
            return entries;
        }

        void ReplaceSlot(GameAddress rakClient, std::uint32_t slot, GameAddress ours, std::atomic<GameAddress>& saved)
        {
            const GameAddress entry = host::code::MethodEntryAddress(rakClient, slot);
            const auto current = host::memory::Read<GameAddress>(entry);
            if (current == ours)
            {
                return;
            }
            // The old entry is saved before the table is written, so a call arriving right after
            // the write already finds the method it forwards to.
            saved = current;
            host::memory::Write<GameAddress>(entry, ours);
        }
    }

    void Replace(GameAddress rakClient)
    {
        const GameAddress table = host::memory::Read<GameAddress>(rakClient);
        const Entries& ours = Ours();
        // The first 104 bytes of the table are made writable for the three writes; the old
        // protection is restored only when Protect reported it.
        const auto previous = host::memory::Protect(table, kReplacedTableBytes, host::memory::kReadWrite);
        ReplaceSlot(rakClient, samp::slots::kSend.index, ours.send, savedSend);
        ReplaceSlot(rakClient, samp::slots::kReceive.index, ours.receive, savedReceive);
        ReplaceSlot(rakClient, samp::slots::kRpc.index, ours.rpc, savedRpc);
        if (previous)
        {
            host::memory::Protect(table, kReplacedTableBytes, *previous);
        }
    }
}
