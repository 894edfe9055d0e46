#pragma once

#include "Client/Private/Voice/VoiceClock.h"

#include <cstdint>

// When an authenticated session sends its keepalives, and when it gives up.
// An idle but answered session sends one about a second after the last
// datagram either way; an unanswered keepalive is repeated every 200 ms, and
// the sixth consecutive miss ends the session. Not thread-safe: the caller
// holds its keepalive mutex around every call.
class KeepaliveTimer
{
public:
    using TimePoint = VoiceClock::time_point;

    static constexpr std::chrono::milliseconds kAnswerTime{200};
    static constexpr std::chrono::milliseconds kIdleTime{1000};
    static constexpr std::uint32_t kMissesBeforeLoss = 5;

    enum class Step
    {
        Wait,          // nothing to do on this pass
        SendKeepalive, // send one, then call KeepaliveSent
        Lost,          // too many keepalives went unanswered
    };

    // A new session: nothing pending, nothing missed, and the first
    // keepalive a second from now.
    void Restart(TimePoint now);

    void DatagramReceived(TimePoint now) noexcept
    {
        lastReceived_ = now;
    }
    void DatagramSent(TimePoint now) noexcept
    {
        lastSent_ = now;
    }
    // The server answered a keepalive.
    void AnswerReceived();

    // One pass of the keepalive thread.
    Step Pass(TimePoint now);
    void KeepaliveSent(TimePoint now);

    std::uint32_t Missed() const noexcept
    {
        return missed_;
    }
    bool Pending() const noexcept
    {
        return pendingSince_ != TimePoint{};
    }
    TimePoint NextKeepalive() const noexcept
    {
        return nextKeepalive_;
    }

private:
    void Schedule();

    TimePoint lastReceived_{};
    TimePoint lastSent_{};
    TimePoint pendingSince_{}; // the epoch: none pending
    TimePoint nextKeepalive_{};
    std::uint32_t missed_ = 0;
};
