/*
 * Pins down the exact text BuildCrashReport builds from an exception record in a simulated
 * process. The text has a header with code, address and, when the address lies in a known module,
 * its path and offset; then the raw parameters and the general registers; and, for an MSVC C++
 * throw, the chain of thrown types and the what() text. msvc::LayOutThrow writes a thrown object
 * and its type information into simulated memory, and spoil functions overwrite single words of it
 * to drive each failure line. SetUpTestSuite maps memory and registers the game module once for
 * the whole suite, parameterized tests included.
 */
#include "Client/Private/Crashes/CrashReport.h"

#include "Host/Public/Memory.h"
#include "Host/Public/Signature.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/SimModules.h"
#include "Shared/Public/MsvcThrow.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
    using host::seh::ExceptionPointers;

    // Every register different, so that a swapped pair shows.
    constexpr host::seh::Context kContext{0xA1, 0xB2, 0xC3, 0xD4, 0x51, 0xD1, 0x0019FF40, 0x0019FF88, 0x53BEE0, 0x246};
    // Only the eight general registers are printed; the last two fields of kContext appear in no
    // expected report.
    constexpr const char* kContextText = "Context:\n"
                                         "  EAX: 0x000000A1 EBX: 0x000000B2 ECX: 0x000000C3 EDX: 0x000000D4\n"
                                         "  ESI: 0x00000051 EDI: 0x000000D1 ESP: 0x0019FF40 EBP: 0x0019FF88\n";

    // Where RaiseException sits: in no module the simulated process knows.
    constexpr GameAddress kRaiseAddress = 0x75A1B5F2;

    class CrashReportTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            host::sim::MapGameMemory();
            host::sim::AddModule(u"gta_sa.exe", host::sim::kGameImageBase, host::sim::kGameImageSize,
                                 "/games/gta/gta_sa.exe");
        }

        static ExceptionPointers Thrown(const msvc::ThrownObject& thrown)
        {
            // Record of a C++ throw raised at kRaiseAddress with the parameters LayOutThrow
            // produced, so its header never names a module.
            return ExceptionPointers{{host::seh::kMsvcCppException, 1, kRaiseAddress, thrown.Parameters()}, kContext};
        }

        // What follows the registers: the part about a thrown C++ object.
        static std::string AfterContext(const std::string& report)
        {
            // Cuts the report after the register block so that a case compares only the
            // thrown-object lines; if the block is missing, the test fails and the whole report is
            // returned so that the mismatch shows it.
            const std::size_t context = report.find(kContextText);
            if (context == std::string::npos)
            {
                ADD_FAILURE() << "no context block in\n" << report;
                return report;
            }
            return report.substr(context + std::string(kContextText).size());
        }
    };

    TEST_F(CrashReportTest, AccessViolationInTheGameNamesTheModuleAndOffset)
    {
        // 0x53BEE0 lies in gta_sa.exe, and the printed offset 0x13bee0 is the address minus the
        // module base, so this holds only with the image based at 0x400000. Parameters print as
        // eight uppercase hex digits, the address in lowercase without padding.
        const ExceptionPointers pointers{{host::seh::kAccessViolation, 0, 0x53BEE0, {1, 0x1234}}, kContext};

        EXPECT_EQ(BuildCrashReport(pointers),
                  std::string("Exception 0xC0000005 at address 0x53bee0 [/games/gta/gta_sa.exe + 0x13bee0]\n"
                              "Exception parameters:\n"
                              "  [0] 0x00000001\n"
                              "  [1] 0x00001234\n") +
                      kContextText);
    }

    TEST_F(CrashReportTest, AddressInNoModuleAndNoParameters)
    {
        // An address outside every module gets no bracketed module part, and an empty parameter
        // list still prints its heading.
        const ExceptionPointers pointers{{host::seh::kBreakpoint, 0, 0x7FFE0010, {}}, kContext};

        EXPECT_EQ(BuildCrashReport(pointers), std::string("Exception 0x80000003 at address 0x7ffe0010\n"
                                                          "Exception parameters:\n") +
                                                  kContextText);
    }

    TEST_F(CrashReportTest, ThrownRuntimeErrorListsItsTypesAndMessage)
    {
        // Types are given most-derived first as decorated names; the report prints them
        // undecorated, as class for the .?AV prefix and struct for .?AU.
        const msvc::ThrownObject thrown =
            msvc::LayOutThrow({{".?AVruntime_error@std@@", ".?AVexception@std@@"}, "boom", {}});

        // The object and throw-info addresses depend on where LayOutThrow placed them, so they are
        // formatted in rather than written out.
        EXPECT_EQ(BuildCrashReport(Thrown(thrown)),
                  fmt::format("Exception 0xE06D7363 at address 0x75a1b5f2\n"
                              "Exception parameters:\n"
                              "  [0] 0x19930520\n"
                              "  [1] 0x{:08X}\n"
                              "  [2] 0x{:08X}\n"
                              "{}"
                              "Thrown C++ type: class std::runtime_error\n"
                              "    : class std::exception\n"
                              "std::exception::what() = boom\n",
                              thrown.object, thrown.throwInfo, kContextText));
    }

    struct ThrownCase
    {
        const char* name;
        std::vector<std::string> types;
        // Spoils the laid-out object before the report is built.
        std::function<void(const msvc::ThrownObject&)> spoil;
        const char* expected;
    };

    // Lets gtest print a failing parameter by its name only.
    void PrintTo(const ThrownCase& c, std::ostream* out)
    {
        *out << c.name;
    }

    GameAddress CatchableTypeArrayOf(const msvc::ThrownObject& thrown)
    {
        // Reads the word at byte 12 of the throw info, which holds the address of the catchable
        // type array that two spoilers corrupt.
        return host::memory::Read<GameAddress>(thrown.throwInfo + 12);
    }

    // An address no page of the simulated process is committed at.
    constexpr GameAddress kUnmapped = 0x10;

    // Each case spoils one word of the layout and expects the failure line that replaces whatever
    // the report can no longer read; a null spoil leaves the layout intact.
    const ThrownCase kThrownCases[] = {
        {"DerivedClassListsEveryBase",
         {".?AVLoadError@Streaming@game@@", ".?AVruntime_error@std@@", ".?AVexception@std@@"},
         nullptr,
         "Thrown C++ type: class game::Streaming::LoadError\n"
         "    : class std::runtime_error\n"
         "    : class std::exception\n"
         "std::exception::what() = boom\n"},
        {"NotAnStdExceptionIsNotAskedForWhat", {".?AUFatal@@"}, nullptr, "Thrown C++ type: struct Fatal\n"},
        {"WhatFaults",
         {".?AVruntime_error@std@@", ".?AVexception@std@@"},
         [](const msvc::ThrownObject& thrown) {
             // Replaces what() with code that reads kUnmapped, so calling it faults inside the
             // report while the type chain still prints.
             host::sim::DefineFunction<host::Thiscall<GameAddress(GameAddress)>>(
                 thrown.whatFunction, [](GameAddress) { return host::memory::Read<GameAddress>(kUnmapped); });
         },
         "Thrown C++ type: class std::runtime_error\n"
         "    : class std::exception\n"
         "failed to call std::exception::what()\n"},
        {"WhatReturnsUnreadableText",
         {".?AVexception@std@@"},
         [](const msvc::ThrownObject& thrown) { host::memory::Write(thrown.object + 4, kUnmapped); },
         "Thrown C++ type: class std::exception\n"
         "failed to call std::exception::what()\n"},
        {"MethodTableSlotWithoutCode",
         {".?AVexception@std@@"},
         [](const msvc::ThrownObject& thrown) { host::memory::Write(thrown.methodTable + 4, kUnmapped); },
         "Thrown C++ type: class std::exception\n"
         "failed to call std::exception::what()\n"},
        {"UnreadableSecondTypeKeepsTheFirst",
         {".?AVruntime_error@std@@", ".?AVexception@std@@"},
         [](const msvc::ThrownObject& thrown) {
             // The array keeps its count at offset 0 and the entries after it, so offset 8 is the
             // second entry; spoiling it keeps the first type printed, and no what() line follows
             // the failure.
             host::memory::Write(CatchableTypeArrayOf(thrown) + 8, kUnmapped);
         },
         "Thrown C++ type: class std::runtime_error\n"
         "failed to read the thrown C++ type information\n"},
        {"ImplausibleCatchableTypeCount",
         {".?AVexception@std@@"},
         [](const msvc::ThrownObject& thrown) {
             // A count of -1 is rejected before any entry is read, so not even the first type is
             // printed.
             host::memory::Write(CatchableTypeArrayOf(thrown), std::int32_t{-1});
         },
         "failed to read the thrown C++ type information\n"},
    };

    class ThrownObjectReport : public CrashReportTest, public ::testing::WithParamInterface<ThrownCase>
    {
    };

    TEST_P(ThrownObjectReport, DescribesTheObject)
    {
        const ThrownCase& c = GetParam();
        // Every case throws with the message boom and the default base layout before spoil runs.
        const msvc::ThrownObject thrown = msvc::LayOutThrow({c.types, "boom", {}});
        if (c.spoil)
        {
            c.spoil(thrown);
        }

        EXPECT_EQ(AfterContext(BuildCrashReport(Thrown(thrown))), c.expected);
    }

    INSTANTIATE_TEST_SUITE_P(CrashReport, ThrownObjectReport, ::testing::ValuesIn(kThrownCases),
                             [](const auto& info) { return std::string(info.param.name); });

    // A class whose std::exception base is not its first: what() is asked of
    // that base's subobject, not through the object's first method table
    // (which the layout fills with an unrelated function).
    TEST_F(CrashReportTest, WhatIsAskedOfTheStdExceptionSubobject)
    {
        struct DisplacementCase
        {
            const char* name;
            msvc::Displacement exceptionBase;
        };
        // Each case places the std::exception base differently, at a plain offset or through a
        // virtual base table; the expected lines are the same for all, and a failure is tagged
        // with the case name.
        const DisplacementCase cases[] = {
            {"SecondBase", {8, -1, 0}},
            {"VirtualBase", {0, 4, 4}},
            {"VirtualBaseTableFirst", {0, 0, 8}},
            {"InsideAVirtualBase", {4, 4, 4}},
        };
        for (const DisplacementCase& c : cases)
        {
            const msvc::ThrownObject thrown =
                msvc::LayOutThrow({{".?AVParser@net@@", ".?AVexception@std@@"}, "boom", c.exceptionBase});

            EXPECT_EQ(AfterContext(BuildCrashReport(Thrown(thrown))), "Thrown C++ type: class net::Parser\n"
                                                                      "    : class std::exception\n"
                                                                      "std::exception::what() = boom\n")
                << c.name;
        }
    }

    TEST_F(CrashReportTest, UnreadableVirtualBaseTableFailsTheCallOfWhat)
    {
        const msvc::ThrownObject thrown =
            msvc::LayOutThrow({{".?AVParser@net@@", ".?AVexception@std@@"}, "boom", {0, 4, 4}});
        // With the {0, 4, 4} layout, the word at object+4 is read to find the virtual base;
        // pointing it at kUnmapped fails only the what() call, and the type chain still prints.
        host::memory::Write(thrown.object + 4, kUnmapped);

        EXPECT_EQ(AfterContext(BuildCrashReport(Thrown(thrown))), "Thrown C++ type: class net::Parser\n"
                                                                  "    : class std::exception\n"
                                                                  "failed to call std::exception::what()\n");
    }

    TEST_F(CrashReportTest, ThrowRecordWithoutItsParametersOrWithAWildThrowInfo)
    {
        // Neither record can be followed: one has no parameters, and the other carries the throw
        // magic with object and throw info at kUnmapped. Both yield only the type-information
        // failure line.
        const ExceptionPointers noParameters{{host::seh::kMsvcCppException, 1, kRaiseAddress, {}}, kContext};
        const ExceptionPointers wildThrowInfo{
            {host::seh::kMsvcCppException, 1, kRaiseAddress, {msvc::kThrowMagic, kUnmapped, kUnmapped}},
            kContext};

        EXPECT_EQ(AfterContext(BuildCrashReport(noParameters)), "failed to read the thrown C++ type information\n");
        EXPECT_EQ(AfterContext(BuildCrashReport(wildThrowInfo)), "failed to read the thrown C++ type information\n");
    }
}
