/*
 * Checks RunTranslatingFaults, which runs a body and turns a fault raised inside it into a
 * SystemException thrown from the call, naming the code and address. Breakpoints and C++
 * exceptions leave it unchanged, a host::seh::Guard inside the body keeps its own faults, and a
 * nested call takes the fault before the outer one. TranslationOf wraps a body and returns the
 * caught message.
 */
#include "Client/Private/Crashes/SystemException.h"

#include "Host/Public/Exceptions.h"
#include "Host/Public/ExceptionHandling.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/Faults.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{
    // An address no page of the simulated process is committed at.
    constexpr GameAddress kUnmapped = 0x10;

    class FaultTranslationTest : public testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            host::sim::MapGameMemory();
        }

        // The message of the SystemException the body ends with, or "".
        template <typename Body>
        static std::string TranslationOf(Body&& body)
        {
            try
            {
                RunTranslatingFaults(body);
            }
            catch (const SystemException& e)
            {
                return e.what();
            }
            // No SystemException left the body; any other exception propagates out of
            // TranslationOf.
            return "";
        }
    };

    TEST_F(FaultTranslationTest, FaultInAReadHelperEndsTheBodyWithoutTheHandlersInBetween)
    {
        bool handlerInBetween = false;
        bool afterTheFault = false;
        const std::string message = TranslationOf([&] {
            try
            {
                // Reading kUnmapped faults; the translation must skip the catch below, and the
                // following line must never run.
                host::memory::Read<std::uint32_t>(kUnmapped);
                afterTheFault = true;
            }
            catch (const std::exception&)
            {
                // On Windows the fault is a structured exception: no catch
                // of the system sees it on its way to the checkpoint.
                handlerInBetween = true;
            }
        });

        EXPECT_EQ(message, "System exception 0xc0000005 at 0x0");
        EXPECT_FALSE(handlerInBetween);
        EXPECT_FALSE(afterTheFault);
    }

    TEST_F(FaultTranslationTest, RaisedFaultKeepsItsCodeAndAddressSoftwareExceptionsAreNotTranslated)
    {
        const auto raise = [](std::uint32_t code) {
            host::seh::ExceptionPointers pointers;
            pointers.record.code = code;
            pointers.record.address = 0x53BEE0;
            host::sim::Raise(pointers);
        };
        EXPECT_EQ(TranslationOf([&] { raise(0xC0000094); }), "System exception 0xc0000094 at 0x53bee0");
        // A breakpoint is not translated and leaves as the simulator's own StructuredException.
        EXPECT_THROW(RunTranslatingFaults([&] { raise(host::seh::kBreakpoint); }), host::sim::StructuredException);
    }

    TEST_F(FaultTranslationTest, GuardsInsideKeepTheirFaultsAndCppExceptionsPassAsTheyAre)
    {
        int steps = 0;
        RunTranslatingFaults([&] {
            // Guard returns false for the fault it absorbed and the body keeps running, so steps
            // reaches 1.
            EXPECT_FALSE(host::seh::Guard([] { host::memory::Read<int>(kUnmapped); }));
            ++steps;
        });
        EXPECT_EQ(steps, 1);

        EXPECT_THROW(RunTranslatingFaults([] { throw std::logic_error("not a fault"); }), std::logic_error);
    }

    TEST_F(FaultTranslationTest, InnermostCheckpointTakesTheFaultAndNothingStaysInstalled)
    {
        std::string inner;
        const std::string outer = TranslationOf([&] {
            inner = TranslationOf([] { host::memory::Read<int>(kUnmapped); });
        });
        EXPECT_EQ(inner, "System exception 0xc0000005 at 0x0");
        // The inner call consumed the fault, so the outer body finished without one.
        EXPECT_EQ(outer, "");

        // After both calls have returned, a fault is no longer translated: the simulator's
        // AccessViolation escapes.
        EXPECT_THROW(host::memory::Read<int>(kUnmapped), host::sim::AccessViolation);
    }
}
