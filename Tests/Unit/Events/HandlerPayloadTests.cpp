/*
 * Checks that a HandlerPayload holds exactly one live copy of a stored callable, whether small or
 * large, and hands it back only when asked for its exact type. It also checks that the copy
 * survives a move. Counted tracks its live copies through a shared counter, so each check reads
 * that counter.
 */
#include "Client/Private/Events/HandlerPayload.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace
{
    // Counts its live copies, so that a payload that loses or doubles its
    // callable shows.
    template <std::size_t Size>
    struct Counted
    {
        // Shared counter: each constructor adds one and the destructor takes one away, so it
        // equals the number of live copies.
        int* alive;
        // Only changes the object's size, so the same test can run for a callable that fits inside
        // the payload and for one that does not.
        std::array<char, Size> padding{};

        explicit Counted(int* counter) : alive(counter)
        {
            ++*alive;
        }
        Counted(const Counted& other) : alive(other.alive), padding(other.padding)
        {
            ++*alive;
        }
        Counted(Counted&& other) noexcept : alive(other.alive), padding(other.padding)
        {
            ++*alive;
        }
        ~Counted()
        {
            --*alive;
        }
        int operator()() const
        {
            // Returns Size so a call through the payload shows which instantiation it reached.
            return static_cast<int>(Size);
        }
    };

    // Small enough to be kept inside the payload, and too large for that.
    template <typename Callable>
    void HoldsMovesAndDestroysItsCallable()
    {
        int alive = 0;
        {
            HandlerPayload payload{Callable(&alive)};
            // The temporary is already destroyed, so 1 means the payload holds exactly one copy.
            EXPECT_EQ(alive, 1);
            ASSERT_NE(payload.As<Callable>(), nullptr);
            EXPECT_EQ((*payload.As<Callable>())(), Callable(&alive)());
            EXPECT_EQ(payload.As<std::function<void()>>(), nullptr);

            HandlerPayload moved(std::move(payload));
            EXPECT_EQ(alive, 1);
            // The moved-from payload no longer yields the callable, yet its type name must still
            // match the moved-to one.
            EXPECT_EQ(payload.As<Callable>(), nullptr);
            ASSERT_NE(moved.As<Callable>(), nullptr);
            EXPECT_EQ(moved.TypeNameOfValue(), payload.TypeNameOfValue());
        }
        EXPECT_EQ(alive, 0);
    }

    TEST(HandlerPayload, CallableInsideThePayload)
    {
        HoldsMovesAndDestroysItsCallable<Counted<8>>();
    }

    TEST(HandlerPayload, CallableTooLargeForThePayload)
    {
        HoldsMovesAndDestroysItsCallable<Counted<256>>();
    }

    TEST(HandlerPayload, StdFunctionIsFoundOnlyAsItsOwnType)
    {
        int calls = 0;
        const HandlerPayload payload(std::function<void(int&)>([&](int& value) { calls += value; }));
        ASSERT_NE(payload.As<std::function<void(int&)>>(), nullptr);
        int three = 3;
        (*payload.As<std::function<void(int&)>>())(three);
        EXPECT_EQ(calls, 3);
        // The argument type differs, so the lookup returns null instead of converting.
        EXPECT_EQ(payload.As<std::function<void(long&)>>(), nullptr);
        EXPECT_EQ(payload.TypeNameOfValue(), "class std::function<void(int&)>");
    }
}
