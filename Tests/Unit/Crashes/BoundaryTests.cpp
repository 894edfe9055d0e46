/*
 * Checks that a C++ exception leaving host::boundary::Enter, a function hook's handler, a register
 * hook's handler or a vectored exception handler reaches the escape handler. Here the escape
 * handler rethrows it as Escaped so the test can read its message. Faults of the simulated process
 * pass through Enter unchanged. The fixture maps game memory and installs the handler before each
 * test, and removes it afterwards.
 */
#include "Host/Public/Boundary.h"

#include "Host/Public/ExceptionHandling.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/SimHooks.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/Faults.h"
#include "Shared/Public/FunctionHook.h"
#include "Shared/Public/RegisterHook.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>

namespace
{
    // What the test's escape handler throws instead of ending the process:
    // the message of the exception it was handed and where.
    struct Escaped
    {
        // what() of the escaped exception, or fixed text for types not derived from
        // std::exception.
        std::string what;
        // The eip of the context the escape was reported at.
        GameAddress eip;
    };

    // Rethrows the exception being handled to learn its type, so it only works while one is in
    // flight. It never returns and throws Escaped instead.
    [[noreturn]] void ThrowEscaped(const host::seh::Context& where)
    {
        try
        {
            throw;
        }
        catch (const std::exception& e)
        {
            throw Escaped{e.what(), where.eip};
        }
        catch (...)
        {
            throw Escaped{"not an std::exception", where.eip};
        }
    }

    class BoundaryTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            host::sim::MapGameMemory();
            // Replaces whatever the escape handler would otherwise do with a throw the tests can
            // catch.
            host::boundary::SetEscapeHandler(&ThrowEscaped);
        }

        void TearDown() override
        {
            // Reset so no later test runs with this fixture's handler.
            host::boundary::SetEscapeHandler(nullptr);
        }

        // The message the escape handler was handed, or "" when nothing escaped.
        template <typename Body>
        static std::string EscapeOf(Body&& body)
        {
            try
            {
                body();
            }
            catch (const Escaped& escaped)
            {
                return escaped.what;
            }
            // Any other exception passes through this helper to gtest.
            return "";
        }

        // An address no page of the simulated process is committed at.
        static constexpr GameAddress kUnmapped = 0x10;
    };

    TEST_F(BoundaryTest, BodyResultPassesAndItsExceptionGoesToTheEscapeHandler)
    {
        // A body that returns gives its value back unchanged; a throw goes to the escape handler,
        // with std::exception and other types told apart.
        EXPECT_EQ(host::boundary::Enter([] { return 7; }), 7);
        EXPECT_EQ(EscapeOf([] { host::boundary::Enter([] { throw std::runtime_error("lost"); }); }), "lost");
        EXPECT_EQ(EscapeOf([] { host::boundary::Enter([] { throw 5; }); }), "not an std::exception");
    }

    TEST_F(BoundaryTest, FaultsOfTheSimulatedProcessPassUnchanged)
    {
        // On Windows they are structured exceptions, which no catch sees.
        EXPECT_THROW(host::boundary::Enter([] { host::memory::Read<int>(kUnmapped); }), host::sim::AccessViolation);
        EXPECT_THROW(host::boundary::Enter([] {
                         throw host::sim::StructuredException({{host::seh::kAccessViolation, 0, 0x401000, {0, 0x10}}, {}});
                     }),
                     host::sim::StructuredException);
    }

    TEST_F(BoundaryTest, HookHandlerExceptionEndsAtTheHookedCall)
    {
        using Add = host::Stdcall<int(int, int)>;
        constexpr GameAddress kTarget = 0x401250;
        host::sim::DefineFunction<Add>(kTarget, [](int a, int b) { return a + b; });
        FunctionHook<Add> hook(kTarget);
        bool failing = false;
        // The handler wraps the original, so 2 + 3 gives 5 and the call returns 50.
        hook.SetHandler([&](FunctionHook<Add>::Original original, int a, int b) {
            if (failing)
            {
                throw std::out_of_range("hook failed");
            }
            return original(a, b) * 10;
        });
        ASSERT_TRUE(hook.Install());

        EXPECT_EQ(host::code::Call<Add>(kTarget, 2, 3), 50);
        failing = true;
        // A throw in the handler ends at the hooked call and is reported to the escape handler.
        EXPECT_EQ(EscapeOf([&] { host::code::Call<Add>(kTarget, 2, 3); }), "hook failed");
    }

    TEST_F(BoundaryTest, RegisterHookHandlerSeesTheRegistersAndEndsAtTheHookPoint)
    {
        constexpr GameAddress kHookPoint = 0x401300;
        // A register hook stays for the life of the process.
        static RegisterHook hook;
        // Static, so the handler can read it without a capture.
        static bool failing = false;
        hook.SetHandler([](host::hooks::Registers& registers) {
            if (failing)
            {
                throw std::runtime_error("register hook failed");
            }
            // An ecx of 41 gives an eax of 42.
            registers.eax = registers.ecx + 1;
        });
        ASSERT_TRUE(hook.Install(kHookPoint));

        host::hooks::Registers registers{};
        registers.ecx = 41;
        host::sim::PassRegisterHookPoint(kHookPoint, registers);
        EXPECT_EQ(registers.eax, 42u);

        failing = true;
        // A throw in the handler is reported to the escape handler from the hook point.
        EXPECT_EQ(EscapeOf([&] { host::sim::PassRegisterHookPoint(kHookPoint, registers); }), "register hook failed");
    }

    TEST_F(BoundaryTest, VectoredHandlerExceptionEndsAtTheDispatcher)
    {
        constexpr std::uint32_t kOwnCode = 0xE0001234;
        // Added first in the chain; it throws only for its own code and lets every other code
        // continue the search.
        host::seh::AddFirstVectoredHandler([](host::seh::ExceptionPointers& pointers) {
            if (pointers.record.code == kOwnCode)
            {
                throw std::runtime_error("handler failed");
            }
            return host::seh::Disposition::ContinueSearch;
        });
        host::seh::ExceptionPointers raised;
        raised.record.code = kOwnCode;

        EXPECT_EQ(EscapeOf([&] { host::sim::Raise(raised); }), "handler failed");
        // Removed so later raises in this process do not reach it. It runs even when the check
        // above fails, since EXPECT does not return.
        host::seh::RemoveHandlers();
    }
}
