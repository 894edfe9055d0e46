/*
 * Exercises the EventsManager bus through a fixture that initializes its singleton for each test
 * and subscribes Recorder handlers, which append their names to one shared list. The fixture keeps
 * every subscription token so TearDown can unsubscribe them all and check that none remain. Tests
 * emit events and compare the recorded order against what priority, event type, removal and
 * re-entrant emission require. Other tests compare captured log lines for failing handlers and
 * mismatched payloads. The last test runs outside the fixture, where the singleton is not
 * initialized.
 */
#include "Client/Private/Events/Events.h"
#include "Client/Private/Events/EventsManager.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    // Records which named handler saw which event, in order.
    struct Recorder
    {
        // Points at the fixture's calls_ list, which every recorder of a test shares, so the
        // delivery order across handlers can be compared in one vector.
        std::vector<std::string>* calls;
        std::string name;
        // Optional hook run after the name is recorded; tests use it to throw, subscribe,
        // unsubscribe or emit from inside a delivery.
        std::function<void()> action;

        void OnUpdate(events::game::update&)
        {
            calls->push_back(name);
            if (action)
            {
                action();
            }
        }

        // Records under a ":samp" suffix so that deliveries of the second event type can be told
        // apart from update deliveries to the same recorder.
        void OnSampReady(events::samp::ready&)
        {
            calls->push_back(name + ":samp");
        }
    };

    class EventsManagerTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            Singleton<EventsManager>::Initialize();
            log_.Clear();
        }

        void TearDown() override
        {
            // Every token a test kept is removed here; tokens the test already removed are passed
            // again, which Unsubscribe ignores, as UnsubscribeRemovesOnceAndIgnoresUnknownIds
            // checks.
            for (EventSubscriptionToken token : tokens_)
            {
                Bus().Unsubscribe(token);
            }
            // Fails the test if a subscription was made without its token being pushed to tokens_,
            // or if a removal did not take effect.
            EXPECT_EQ(Bus().SubscriptionCount(), 0u);
            Singleton<EventsManager>::Terminate();
        }

        static EventsManager& Bus()
        {
            return Singleton<EventsManager>::Get();
        }

        // Subscribes a new Recorder to game update events at the given priority, 0 by default, and
        // keeps its token for TearDown.
        Recorder& Add(std::string name, std::int32_t priority = 0, std::function<void()> action = {})
        {
            // recorders_ is a std::list so the address handed to Subscribe stays valid when later
            // recorders are added; a vector could reallocate and move the object the bus points
            // at.
            recorders_.push_back(Recorder{&calls_, std::move(name), std::move(action)});
            Recorder& recorder = recorders_.back();
            tokens_.push_back(Bus().Subscribe(&Recorder::OnUpdate, &recorder, priority));
            return recorder;
        }

        void EmitUpdate()
        {
            events::game::update update;
            Bus().Emit(update);
        }

        LogCapture log_;
        std::vector<std::string> calls_;
        std::list<Recorder> recorders_;
        std::vector<EventSubscriptionToken> tokens_;
    };

    TEST_F(EventsManagerTest, EventWithoutSubscribersDoesNothing)
    {
        // The only subscriber listens to update, so emitting ready must reach nobody and log
        // nothing.
        Add("update");
        events::samp::ready ready;
        Bus().Emit(ready);
        EXPECT_TRUE(calls_.empty());
        EXPECT_TRUE(log_.Lines().empty());
    }

    TEST_F(EventsManagerTest, DeliveryFollowsPriorityThenSubscriptionOrder)
    {
        struct Case
        {
            std::vector<std::pair<std::string, int>> subscriptions;
            std::vector<std::string> delivered;
        };
        // Higher priorities run first and equal priorities keep subscription order. In the third
        // case mid and top share 3 and run in that order, then a and b at 0, then low at -1.
        const Case cases[] = {
            {{{"a", 0}, {"b", 0}, {"c", 0}}, {"a", "b", "c"}},
            {{{"a", 0}, {"b", 0}, {"high", 5}}, {"high", "a", "b"}},
            {{{"low", -1}, {"a", 0}, {"mid", 3}, {"b", 0}, {"top", 3}}, {"mid", "top", "a", "b", "low"}},
        };
        for (const Case& c : cases)
        {
            for (const auto& [name, priority] : c.subscriptions)
            {
                Add(name, priority);
            }
            EmitUpdate();
            EXPECT_EQ(calls_, c.delivered);
            // Each case removes its own subscriptions and clears its calls so the next case starts
            // on an empty bus; recorders_ keeps growing, but the bus no longer holds the old
            // records.
            for (EventSubscriptionToken token : tokens_)
            {
                Bus().Unsubscribe(token);
            }
            tokens_.clear();
            calls_.clear();
        }
    }

    TEST_F(EventsManagerTest, HandlersOnlySeeTheirEventType)
    {
        Recorder& recorder = Add("r");
        // The same object is subscribed to both event types, and each emission reaches only the
        // method for its own type.
        tokens_.push_back(Bus().Subscribe(&Recorder::OnSampReady, &recorder));
        EmitUpdate();
        events::samp::ready ready;
        Bus().Emit(ready);
        EXPECT_EQ(calls_, (std::vector<std::string>{"r", "r:samp"}));
    }

    TEST_F(EventsManagerTest, FailingHandlerIsLoggedAndTheNextOneStillRuns)
    {
        Add("first", 0, [] { throw std::runtime_error("boom"); });
        // Throws an int rather than a std::exception, so this failure takes the path that has no
        // message to show.
        Add("second", 0, [] { throw 42; });
        Add("third");

        events::game::update update;
        // The expected log names the line of the Emit call below, hence the +1.
        const int emitLine = __LINE__ + 1;
        Bus().Emit(update);

        // Both throwing handlers recorded their names before throwing, and third still ran after
        // them.
        EXPECT_EQ(calls_, (std::vector<std::string>{"first", "second", "third"}));
        // Both subscriptions are made inside the fixture's Add.
        const std::vector<CapturedLine> lines = log_.Lines();
        // Each failing handler gives three Error lines: the event type with the emit location, the
        // handler's location, then the exception detail; two failures give six.
        ASSERT_EQ(lines.size(), 6u);
        const std::string emitted = "Got an unhandled exception while emitting struct events::game::update from "
                                    "Tests/Unit/Events/EventsManagerTests.cpp:" +
                                    std::to_string(emitLine);
        EXPECT_EQ(lines[0].message, emitted);
        EXPECT_EQ(lines[1].message.rfind(" In handler at Tests/Unit/Events/EventsManagerTests.cpp:", 0), 0u);
        // A std::exception contributes its what() text; the thrown int, reported at index 5, has
        // none.
        EXPECT_EQ(lines[2].message, "Info: boom");
        EXPECT_EQ(lines[3].message, emitted);
        EXPECT_EQ(lines[5].message, "No information about this exception");
        for (const CapturedLine& line : lines)
        {
            EXPECT_EQ(line.level, LogLevel::Error);
        }
    }

    TEST_F(EventsManagerTest, HandlerLocationIsTheSubscribeCall)
    {
        // A local recorder subscribed directly, so the handler location must be this Subscribe
        // line rather than the one inside Add.
        Recorder recorder{&calls_, "direct", [] { throw std::runtime_error("x"); }};
        const int line = __LINE__ + 1;
        tokens_.push_back(Bus().Subscribe(&Recorder::OnUpdate, &recorder));
        EmitUpdate();
        // One failure gives three lines; index 1 is the handler location.
        ASSERT_EQ(log_.Lines().size(), 3u);
        EXPECT_EQ(log_.Lines()[1].message,
                  " In handler at Tests/Unit/Events/EventsManagerTests.cpp:" + std::to_string(line));
    }

    TEST_F(EventsManagerTest, UnsubscribeRemovesOnceAndIgnoresUnknownIds)
    {
        Add("kept");
        Recorder& gone = Add("gone");
        (void)gone;
        // Taking the token out of tokens_ makes TearDown's zero-count check also confirm that the
        // explicit removal below took effect.
        const EventSubscriptionToken goneToken = tokens_.back();
        tokens_.pop_back();

        Bus().Unsubscribe(goneToken);
        // A second removal of the same token and an id never issued must both be no-ops that leave
        // kept subscribed.
        Bus().Unsubscribe(goneToken);
        Bus().Unsubscribe(EventSubscriptionToken{123456});
        EmitUpdate();
        EXPECT_EQ(calls_, (std::vector<std::string>{"kept"}));
    }

    TEST_F(EventsManagerTest, HandlersMayChangeTheListAndEmitDuringDelivery)
    {
        // "early" subscribes two more records during the pass: the one with a
        // lower priority lands behind the record being delivered and is reached,
        // the one with a higher priority lands in front and waits for the next
        // emission. "nested" emits another event on the same thread.
        Recorder late{&calls_, "late", {}};
        Recorder front{&calls_, "front", {}};
        Recorder samp{&calls_, "inner", {}};
        tokens_.push_back(Bus().Subscribe(&Recorder::OnSampReady, &samp));
        // Subscribes late and front only while calls_ holds just "early", which happens in the
        // first emission; in the second, front runs first, calls_ already has two entries, and
        // nothing is subscribed twice.
        Add("early", 5, [&] {
            if (calls_.size() == 1)
            {
                tokens_.push_back(Bus().Subscribe(&Recorder::OnUpdate, &late, -1));
                tokens_.push_back(Bus().Subscribe(&Recorder::OnUpdate, &front, 10));
            }
        });
        // Emits ready from inside the update delivery; "inner:samp" lands between nested and late,
        // so the nested emission completes before the outer pass goes on.
        Add("nested", 0, [&] {
            events::samp::ready ready;
            Bus().Emit(ready);
        });

        EmitUpdate();
        EXPECT_EQ(calls_, (std::vector<std::string>{"early", "nested", "inner:samp", "late"}));
        calls_.clear();
        EmitUpdate();
        EXPECT_EQ(calls_, (std::vector<std::string>{"front", "early", "nested", "inner:samp", "late"}));
    }

    TEST_F(EventsManagerTest, HandlersMayUnsubscribeAnyRecordDuringDelivery)
    {
        // "self" removes its own record while it runs, "cutter" removes the
        // record after it, and "nested" emits again and, inside that, removes
        // the record the outer pass stands on. Removed records are skipped at
        // once, counted out at once, and stay away from later emissions.
        Add("first");
        // The init-capture runs before Add pushes the new token, so index is 1, this record's own
        // token.
        Add("self", 0, [this, index = tokens_.size()] { Bus().Unsubscribe(tokens_[index]); });
        // Evaluated while tokens_ holds two tokens, so index 3 names the token of "cut", which is
        // added next.
        Add("cutter", 0, [this, index = tokens_.size() + 1] { Bus().Unsubscribe(tokens_[index]); });
        Add("cut");
        struct Inner
        {
            std::function<void()> action;
            void OnSampReady(events::samp::ready&)
            {
                action();
            }
        } inner{[this, index = tokens_.size()] {
            calls_.push_back("inner:samp");
            Bus().Unsubscribe(tokens_[index]);
            EXPECT_EQ(Bus().SubscriptionCount(), 4u); // first, cutter, last and inner
        }};
        Add("nested", 0, [this, &inner] {
            // Subscribes inner to ready each time nested runs; its token goes into tokens_ so
            // TearDown removes it.
            tokens_.push_back(Bus().Subscribe(&Inner::OnSampReady, &inner));
            events::samp::ready ready;
            Bus().Emit(ready);
        });
        Add("last");

        EmitUpdate();
        // cut is skipped once cutter removes it, and last still runs after the record under the
        // outer pass is removed.
        EXPECT_EQ(calls_, (std::vector<std::string>{"first", "self", "cutter", "nested", "inner:samp", "last"}));
        // self, cut and nested are gone and inner was added, which leaves four records.
        EXPECT_EQ(Bus().SubscriptionCount(), 4u);
        calls_.clear();
        EmitUpdate();
        // The removals persist into the next emission, and nothing reaches inner any more because
        // only nested emitted ready.
        EXPECT_EQ(calls_, (std::vector<std::string>{"first", "cutter", "last"}));
        EXPECT_TRUE(log_.Lines().empty());
    }

    TEST_F(EventsManagerTest, MismatchedPayloadIsReportedAndNotCalled)
    {
        bool called = false;
        // A payload holding a handler for ready is dispatched as an update, and the type check
        // must reject it before any call.
        const HandlerPayload wrong(std::function<void(events::samp::ready&)>(
            [&](events::samp::ready&) { called = true; }));
        events::game::update update;
        detail::DispatchEvent<events::game::update>(update, wrong);

        EXPECT_FALSE(called);
        const std::vector<std::string> messages = log_.Messages();
        ASSERT_EQ(messages.size(), 4u);
        EXPECT_EQ(messages[0], "Unknown event handler payload. Don't know how to dispatch it");
        EXPECT_EQ(messages[1], "Trying to handle event of type struct events::game::update");
        EXPECT_EQ(messages[2], "Type stored in the payload: class std::function<void(events::samp::ready&)>");
        // The fourth message prints the event's address through fmt::ptr, so the expected text is
        // built the same way.
        EXPECT_EQ(messages[3], fmt::format("Event object: {}", fmt::ptr(&update)));
    }

    TEST(EventsManagerLifecycle, EmitAfterTerminateNamesTheBus)
    {
        // Nothing outside the fixture initializes the singleton, and each fixture test terminates
        // it in TearDown.
        ASSERT_FALSE(Singleton<EventsManager>::IsInitialized());
        try
        {
            Singleton<EventsManager>::Get();
            FAIL() << "Get of a terminated bus must throw";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "Trying to access uninitialized singleton of type class EventsManager");
        }
    }
}
