/*
 * These tests cover the Singleton<T> template and TypeName<T>(), using Counter, which counts how
 * often Singleton constructs, initializes and terminates it and can be told to fail its next
 * Initialize. Singleton is the only class that can reach Counter's constructor and lifecycle
 * methods, through the friend declaration. The singleton instance and the Logger singleton are
 * process-wide, so the tests depend on running in the order written. The first test leaves Counter
 * terminated. The second expects the Logger singleton to be uninitialized and leaves Counter
 * terminated again.
 */
#include "Client/Private/Events/Events.h"
#include "Client/Private/Events/EventsManager.h"
#include "Shared/Public/Singleton.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

class ChatCommands;

namespace fixtures
{
    class Counter
    {
        friend class Singleton<Counter>;

    public:
        int constructions = 0;
        int initializations = 0;
        int terminations = 0;
        std::string lastArgument;
        bool failNextInitialize = false;

    private:
        Counter()
        {
            ++constructions;
        }

        // The default argument lets Singleton::Initialize() be called with no arguments, and a
        // given argument is stored so the test can see that Singleton forwarded it.
        void Initialize(std::string argument = "")
        {
            ++initializations;
            lastArgument = std::move(argument);
            if (failNextInitialize)
            {
                // The flag is cleared before throwing, so only one Initialize fails and the next
                // one succeeds.
                failNextInitialize = false;
                throw std::runtime_error("initialize failed");
            }
        }

        void Terminate()
        {
            ++terminations;
        }
    };

    struct Plain
    {
    };
}
VLM_STRUCT_TYPE_NAME(fixtures::Plain);

namespace
{
    using CounterSingleton = Singleton<fixtures::Counter>;

    // Captureless lambdas convert to this function pointer. Returning "<no error>" when nothing is
    // thrown turns a missing exception into a plain string mismatch.
    std::string ErrorOf(void (*action)())
    {
        try
        {
            action();
        }
        catch (const std::runtime_error& e)
        {
            return e.what();
        }
        return "<no error>";
    }

    TEST(TypeName, NamesTheKeywordAndTheQualifiedName)
    {
        // ChatCommands is only forward-declared here, so the name is produced without a complete
        // type. The result carries the class or struct keyword and the full namespace
        // qualification.
        EXPECT_EQ(TypeName<ChatCommands>(), "class ChatCommands");
        EXPECT_EQ(TypeName<EventsManager>(), "class EventsManager");
        EXPECT_EQ(TypeName<Logger>(), "class Logger");
        EXPECT_EQ(TypeName<events::game::update>(), "struct events::game::update");
        EXPECT_EQ(TypeName<events::samp::ready>(), "struct events::samp::ready");
        EXPECT_EQ(TypeName<fixtures::Plain>(), "struct fixtures::Plain");
        EXPECT_EQ(TypeName<fixtures::Counter>(), "class fixtures::Counter");
    }

    // One test walks the whole life of a singleton, because the instance is
    // process-wide and outlives every test.
    TEST(Singleton, LifecycleLogsReusesTheObjectAndRejectsMisuse)
    {
        LogCapture log;

        EXPECT_FALSE(CounterSingleton::IsInitialized());
        EXPECT_EQ(ErrorOf([] { CounterSingleton::Get(); }),
                  "Trying to access uninitialized singleton of type class fixtures::Counter");

        // Terminate before any Initialize: nothing happens, nothing is logged.
        CounterSingleton::Terminate();
        EXPECT_TRUE(log.Lines().empty());

        EXPECT_TRUE(CounterSingleton::Initialize(std::string("first")));
        fixtures::Counter& counter = CounterSingleton::Get();
        EXPECT_EQ(counter.lastArgument, "first");
        // The rejected second Initialize must not reach Counter::Initialize, so the count stays at
        // 1 and no log line is added for it.
        EXPECT_EQ(ErrorOf([] { CounterSingleton::Initialize(); }),
                  "Trying to reinitialize singleton of type class fixtures::Counter");
        EXPECT_EQ(counter.initializations, 1);

        CounterSingleton::Terminate();
        CounterSingleton::Terminate();
        EXPECT_FALSE(CounterSingleton::IsInitialized());
        // The second Terminate finds the singleton already terminated, so Counter::Terminate runs
        // once.
        EXPECT_EQ(counter.terminations, 1);

        CounterSingleton::Initialize(std::string("second"));
        // Reinitializing reuses the same object: the address is unchanged and the constructor has
        // run only once.
        EXPECT_EQ(&CounterSingleton::Get(), &counter);
        EXPECT_EQ(counter.constructions, 1);
        EXPECT_EQ(counter.initializations, 2);
        CounterSingleton::Terminate();

        const std::vector<std::string> expected = {
            "Initializing singleton of type class fixtures::Counter",
            "Terminating singleton class fixtures::Counter",
            "Initializing singleton of type class fixtures::Counter",
            "Terminating singleton class fixtures::Counter",
        };
        // There are exactly four lines, one per real initialize or terminate. The rejected
        // reinitialize and the repeated Terminate add none.
        EXPECT_EQ(log.Messages(), expected);
        for (const CapturedLine& line : log.Lines())
        {
            EXPECT_EQ(line.level, LogLevel::Trace);
        }
    }

    TEST(Singleton, FailedInitializeStaysInitializedAndLifecycleLinesNeedTheLogger)
    {
        ASSERT_FALSE(Singleton<Logger>::IsInitialized());
        CounterSingleton::Initialize();
        CounterSingleton::Get().failNextInitialize = true;
        // The flag survives Terminate because the same Counter object is reused by the next
        // Initialize.
        CounterSingleton::Terminate();

        EXPECT_THROW(CounterSingleton::Initialize(), std::runtime_error);
        // Initialize threw, but the singleton still counts as initialized, so a Terminate is
        // needed to clear it.
        EXPECT_TRUE(CounterSingleton::IsInitialized());
        CounterSingleton::Terminate();
        EXPECT_FALSE(CounterSingleton::IsInitialized());
    }

    TEST(Singleton, LoggerOwnLifecycleIsNeverLogged)
    {
        LogCapture log;
        // Creating the capture logs nothing about the Logger's own lifecycle.
        EXPECT_TRUE(log.Lines().empty());
        Singleton<Logger>::Get().SetCallback(nullptr);
        Singleton<Logger>::Terminate();
        EXPECT_EQ(ErrorOf([] { Singleton<Logger>::Get(); }),
                  "Trying to access uninitialized singleton of type class Logger");
    }
}
