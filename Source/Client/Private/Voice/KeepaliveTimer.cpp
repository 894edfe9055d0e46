/*
 * Pure timing state: the keepalive thread calls Pass, sends on SendKeepalive and reports it with
 * KeepaliveSent.
 */
#include "Client/Private/Voice/KeepaliveTimer.h"

#include <algorithm>

void KeepaliveTimer::Restart(TimePoint now)
{
    lastReceived_ = now;
    lastSent_ = now;
    pendingSince_ = {};
    missed_ = 0;
    Schedule();
}

void KeepaliveTimer::AnswerReceived()
{
    pendingSince_ = {};
    missed_ = 0;
    Schedule();
}

KeepaliveTimer::Step KeepaliveTimer::Pass(TimePoint now)
{
    if (Pending() && now - pendingSince_ >= kAnswerTime)
    {
        pendingSince_ = {};
        // Post-increment: misses 1 to 5 only count, and the sixth timeout finds 5 and returns
        // Lost.
        if (missed_++ >= kMissesBeforeLoss)
        {
            return Step::Lost;
        }
    }
    if (now < nextKeepalive_)
    {
        return Step::Wait;
    }
    return Step::SendKeepalive;
}

void KeepaliveTimer::KeepaliveSent(TimePoint now)
{
    pendingSince_ = now;
    Schedule();
}

void KeepaliveTimer::Schedule()
{
    // Recomputed only on Restart, AnswerReceived and KeepaliveSent, not on each datagram.
    nextKeepalive_ = Pending() ? pendingSince_ + kAnswerTime : std::max(lastReceived_, lastSent_) + kIdleTime;
}
