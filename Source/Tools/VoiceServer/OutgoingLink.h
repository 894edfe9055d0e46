#pragma once

#include "Host/Public/UdpSocket.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace voice::reference
{
    // What the link does to the datagrams it sends, each decided at random
    // (from the link's seed) per datagram.
    struct Faults
    {
        // Share of datagrams dropped, 0 to 1.
        double loss = 0;
        // Largest extra delay in milliseconds; each copy of a datagram waits
        // a uniformly random time from 0 to it, so delays reorder too.
        std::uint32_t jitterMs = 0;
        // Share of datagrams held back and sent right after the next one to
        // the same endpoint (at most kReorderHoldLimit later when none comes).
        double reorder = 0;
        // Share of datagrams sent twice.
        double duplicate = 0;
    };

    inline constexpr std::uint32_t kMaxJitterMs = 10000;
    inline constexpr std::chrono::milliseconds kReorderHoldLimit{100};

    // Throws std::invalid_argument naming the field when a share is not in
    // 0..1 or the jitter is above kMaxJitterMs.
    void CheckFaults(const Faults& faults);

    struct LinkCounters
    {
        // Handed to the socket (copies of a duplicated datagram count each).
        std::uint64_t sent = 0;
        // The socket refused them.
        std::uint64_t sendFailures = 0;
        std::uint64_t lost = 0;
        std::uint64_t duplicated = 0;
        std::uint64_t reordered = 0;
    };

    // The sending side of the reference server: datagrams go through the
    // faults into a time-ordered queue that one thread empties onto the
    // socket. With no faults a datagram is sent as soon as that thread runs.
    class OutgoingLink
    {
    public:
        // Called (from any thread) with a change to make to the counters.
        using Report = std::function<void(const std::function<void(LinkCounters&)>&)>;

        OutgoingLink(host::net::IUdpSocket& socket, const Faults& faults, std::uint64_t seed, Report report);
        ~OutgoingLink();
        OutgoingLink(const OutgoingLink&) = delete;
        OutgoingLink& operator=(const OutgoingLink&) = delete;

        void Send(const host::net::Endpoint& to, std::vector<std::uint8_t> datagram);
        void SetFaults(const Faults& faults);
        // Joins the thread; what is still queued is not sent.
        void Stop();

    private:
        using Clock = std::chrono::steady_clock;
        struct Pending
        {
            host::net::Endpoint to;
            std::vector<std::uint8_t> datagram;
        };
        struct Held
        {
            Pending pending;
            int copies = 1;
            Clock::time_point since;
        };

        double Uniform();
        void Schedule(Pending pending, int copies, Clock::time_point due);
        void Run();

        host::net::IUdpSocket& socket_;
        Report report_;
        std::mutex mutex_;
        std::condition_variable wake_;
        Faults faults_;
        std::mt19937_64 random_;
        // Ordered by due time, then by the order they were scheduled in.
        std::map<std::pair<Clock::time_point, std::uint64_t>, Pending> queue_;
        std::uint64_t scheduled_ = 0;
        // At most one datagram held back per endpoint.
        std::map<std::uint64_t, Held> held_;
        bool stopping_ = false;
        std::thread thread_;
    };
}
