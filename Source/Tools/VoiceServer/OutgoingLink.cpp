/*
 * Delays, drops, duplicates and reorders outgoing datagrams. Send draws the faults under the
 * mutex. It either puts copies into a queue ordered by due time or holds one datagram back per
 * endpoint. The thread started by the constructor sends due entries and releases held ones that
 * waited too long. Counter changes go out through the report callback: from Send after the lock is
 * released, and from the thread after each socket call.
 */
#include "Tools/VoiceServer/OutgoingLink.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace voice::reference
{
    namespace
    {
        void CheckShare(double share, const char* name)
        {
            // Written as a negation so that NaN, which fails both comparisons, is refused too.
            if (!(share >= 0.0 && share <= 1.0))
            {
                throw std::invalid_argument(std::string(name) + " must be a share from 0 to 1");
            }
        }

        std::uint64_t EndpointKey(const host::net::Endpoint& endpoint)
        {
            // The address sits above the low 16 bits that hold the port, so each endpoint gets its
            // own key.
            return (static_cast<std::uint64_t>(endpoint.address) << 16) | endpoint.port;
        }
    }

    void CheckFaults(const Faults& faults)
    {
        CheckShare(faults.loss, "the loss rate");
        CheckShare(faults.reorder, "the reordering rate");
        CheckShare(faults.duplicate, "the duplication rate");
        if (faults.jitterMs > kMaxJitterMs)
        {
            throw std::invalid_argument("the jitter must be at most " + std::to_string(kMaxJitterMs) + " ms");
        }
    }

    OutgoingLink::OutgoingLink(host::net::IUdpSocket& socket, const Faults& faults, std::uint64_t seed, Report report)
        : socket_(socket), report_(std::move(report)), faults_(faults), random_(seed)
    {
        // Checked before the thread starts, so bad faults throw with no thread left to join.
        CheckFaults(faults);
        thread_ = std::thread([this] { Run(); });
    }

    OutgoingLink::~OutgoingLink()
    {
        Stop();
    }

    void OutgoingLink::SetFaults(const Faults& faults)
    {
        CheckFaults(faults);
        // Replaced under the lock, so a Send sees either all the old rates or all the new ones.
        std::lock_guard lock(mutex_);
        faults_ = faults;
    }

    void OutgoingLink::Stop()
    {
        {
            // Set under the lock that Run holds between its check and its wait, so the notify
            // cannot be missed. A second Stop finds the thread no longer joinable.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
        {
            thread_.join();
        }
    }

    // The top 53 bits of a draw, times 2^-53, give a value in [0, 1).
    double OutgoingLink::Uniform()
    {
        // 53 random bits: the same sequence from the same seed everywhere.
        return static_cast<double>(random_() >> 11) * 0x1.0p-53;
    }

    void OutgoingLink::Schedule(Pending pending, int copies, Clock::time_point due)
    {
        // Each copy gets its own sequence number, so copies due at the same time stay separate
        // entries and leave in scheduling order. The last copy takes the moved datagram.
        for (int copy = 1; copy < copies; ++copy)
        {
            queue_.emplace(std::make_pair(due, scheduled_++), pending);
        }
        queue_.emplace(std::make_pair(due, scheduled_++), std::move(pending));
    }

    void OutgoingLink::Send(const host::net::Endpoint& to, std::vector<std::uint8_t> datagram)
    {
        int lost = 0;
        int duplicated = 0;
        int reordered = 0;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
            {
                return;
            }
            // Every datagram takes the same draws, so that one fault's rate
            // does not shift the others' decisions.
            const bool lose = Uniform() < faults_.loss;
            const bool duplicate = Uniform() < faults_.duplicate;
            const bool holdBack = Uniform() < faults_.reorder;
            // Example: with jitterMs 40 and a draw of 0.5, the datagram is due 20000 microseconds
            // from now.
            const double delay = Uniform() * faults_.jitterMs;
            const Clock::time_point now = Clock::now();
            const Clock::time_point due = now + std::chrono::microseconds(std::llround(delay * 1000.0));

            const std::uint64_t key = EndpointKey(to);
            // Looked up before this datagram can be held, so a datagram held just now is not
            // released below, because reordered is 1.
            const auto held = held_.find(key);
            if (lose)
            {
                lost = 1;
            }
            else if (held == held_.end() && holdBack)
            {
                // Only when nothing is held for this endpoint. Otherwise a hold-back draw is
                // ignored, this datagram is scheduled, and the held one is released behind it.
                reordered = 1;
                duplicated = duplicate ? 1 : 0;
                held_.emplace(key, Held{Pending{to, std::move(datagram)}, duplicate ? 2 : 1, now});
            }
            else
            {
                duplicated = duplicate ? 1 : 0;
                Schedule(Pending{to, std::move(datagram)}, duplicate ? 2 : 1, due);
            }
            // A held datagram goes right behind the one that came next (or
            // where it would have gone, had it not been lost).
            if (held != held_.end() && reordered == 0)
            {
                // Example: A is held, then B comes with due time t. B is scheduled at t first,
                // then A at t with a later sequence number, so A leaves right after B. A's own
                // delay draw is never used.
                Schedule(std::move(held->second.pending), held->second.copies, due);
                held_.erase(held);
            }
        }
        // Wakes Run so it works out its next deadline again with the new entries.
        wake_.notify_all();
        if (lost + duplicated + reordered != 0)
        {
            // Reported after the lock is released, and only when a fault happened.
            report_([&](LinkCounters& counters) {
                counters.lost += lost;
                counters.duplicated += duplicated;
                counters.reordered += reordered;
            });
        }
    }

    void OutgoingLink::Run()
    {
        std::unique_lock lock(mutex_);
        while (!stopping_)
        {
            const Clock::time_point now = Clock::now();
            Clock::time_point wakeAt = Clock::time_point::max();
            for (auto it = held_.begin(); it != held_.end();)
            {
                // A held datagram that no next datagram released goes out now, once
                // kReorderHoldLimit has passed since it was held.
                const Clock::time_point limit = it->second.since + kReorderHoldLimit;
                if (limit <= now)
                {
                    Schedule(std::move(it->second.pending), it->second.copies, now);
                    it = held_.erase(it);
                    continue;
                }
                wakeAt = std::min(wakeAt, limit);
                ++it;
            }
            if (!queue_.empty())
            {
                const auto first = queue_.begin();
                if (first->first.first <= now)
                {
                    Pending pending = std::move(first->second);
                    queue_.erase(first);
                    // The lock is dropped for the socket call and the report, so Send is not
                    // blocked meanwhile. The loop then starts over because the queue may have
                    // changed.
                    lock.unlock();
                    const bool sent = socket_.SendTo(pending.to, pending.datagram);
                    report_([&](LinkCounters& counters) { ++(sent ? counters.sent : counters.sendFailures); });
                    lock.lock();
                    continue;
                }
                wakeAt = std::min(wakeAt, first->first.first);
            }
            // With nothing queued or held, this waits until Send or Stop notifies. A spurious
            // wake-up only costs one more pass.
            if (wakeAt == Clock::time_point::max())
            {
                wake_.wait(lock);
            }
            else
            {
                wake_.wait_until(lock, wakeAt);
            }
        }
    }
}
