#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace voice::reference
{
    // A value several threads change and others wait on: every change is
    // made under the lock and wakes the waiters, which test their condition
    // under the same lock.
    //
    //     counters.Update([](Counters& c) { ++c.received; });
    //     counters.WaitUntil([](const Counters& c) { return c.received >= 3; }, 2s);
    template <typename T>
    class Watched
    {
    public:
        template <typename Change>
        void Update(Change&& change)
        {
            {
                std::lock_guard lock(mutex_);
                change(value_);
            }
            changed_.notify_all();
        }

        T Get() const
        {
            std::lock_guard lock(mutex_);
            return value_;
        }

        template <typename Condition>
        bool WaitUntil(Condition&& condition, std::chrono::milliseconds timeout) const
        {
            std::unique_lock lock(mutex_);
            return changed_.wait_for(lock, timeout, [&] { return condition(static_cast<const T&>(value_)); });
        }

    private:
        mutable std::mutex mutex_;
        mutable std::condition_variable changed_;
        T value_{};
    };
}
