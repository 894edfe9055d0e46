#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/PerBuild.h"
#include "Shared/Public/BitStream.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <span>
#include <vector>

// SA:MP's connection to the game server in the simulated samp.dll: the
// factory of its RakClientInterface, the interface with a method table in the
// image and the RakPeer 0xDDE bytes before it (one block), the packets the
// server sent that SA:MP has not received yet, and RakPeer's handler of
// received RPC packets. SA:MP reaches all of it the way the real one does: the
// factory and the handler by address, the interface through the entries its
// method table holds at the time of each call.
namespace host::sim
{
    class FakeRakClient
    {
    public:
        static FakeRakClient& Instance();

        // Places the factory, the RPC-packet handler, the method bodies and
        // the method table in samp.dll.
        void Define(const samp::Module& module);

        // SA:MP calls the factory (at its address) and keeps what it returns.
        GameAddress Create();

        // The interface SA:MP holds, 0 before Create.
        GameAddress Interface() const noexcept
        {
            return interface_;
        }

        // The server's packet goes to RakPeer's handler of RPC packets, with
        // the server as the sender; returns the handler's answer.
        bool HandRpcPacket(std::span<const std::uint8_t> packet);

        // The server's packet waits for SA:MP's receive loop, which then runs:
        // slot 8 until it yields nothing, each packet recorded (`samp_packet`)
        // and handed back to slot 9.
        void DeliverPacket(std::vector<std::uint8_t> payload);

        // The server's answer to something SA:MP sent: it arrives with the
        // next frame (ReceiveInFrame), never inside the send.
        void DeliverNextFrame(std::vector<std::uint8_t> payload);
        // SA:MP's network processing in its frame: the answers waiting for it.
        void ReceiveInFrame();

        // Who else sees what SA:MP sends through slot 6: the stream's bytes
        // (the scripted game server). Null: nobody.
        using SentListener = std::function<void(std::span<const std::uint8_t> bytes)>;
        void SetSentListener(SentListener listener);

        // SA:MP sends an RPC through slot 25, a stream through slot 6
        // (priority 1, reliability 9, channel 0).
        bool SendRpc(std::uint32_t id, const BitStream& params);
        bool Send(const BitStream& bits);

    private:
        GameAddress CreateInterface();
        void DefineMethods();
        GameAddress NextPacket();
        void FreePacket(GameAddress packet);
        void RequireInterface() const;

        samp::Module module_;
        GameAddress methodTable_ = 0;
        GameAddress interface_ = 0;

        std::mutex mutex_;
        std::deque<std::vector<std::uint8_t>> waiting_;
        std::set<GameAddress> handedOut_;
        std::vector<std::vector<std::uint8_t>> nextFrame_;
        SentListener sentListener_;
    };
}
