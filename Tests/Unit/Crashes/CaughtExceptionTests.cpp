/*
 * Checks CatchableTypeNames, which lists a thrown type and its public bases under the names the
 * Microsoft runtime gives them. It also checks DescribeCaughtException, which builds a C++
 * exception record for the current exception at a given register context. BuildCrashReport turns
 * that record into a report part naming the thrown type, each base, and std::exception::what()
 * when there is one. The types in crash_tests give base layouts with known walk orders.
 */
#include "Client/Private/Crashes/CaughtException.h"

#include "Client/Private/Crashes/CrashReport.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Shared/Public/MsvcThrow.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace crash_tests
{
    // Polymorphic through its virtual destructor, but not derived from std::exception.
    struct Plain
    {
        virtual ~Plain() = default;
    };

    class LoadError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    // std::exception is the second base; Plain's own base list is walked first.
    class Mixed : public Plain, public std::logic_error
    {
    public:
        Mixed() : std::logic_error("mixed") {}
    };

    // Plain is a private base here, so it must not be listed as catchable.
    class Hidden : private Plain, public std::exception
    {
    };

    struct Top : std::exception
    {
    };
    // Left and Right share one Top through virtual inheritance, so Top and std::exception are
    // listed once.
    struct Left : virtual Top
    {
    };
    struct Right : virtual Top
    {
    };
    struct Diamond : Left, Right
    {
    };

    // A template, whose type keeps its readable name rather than a decorated one.
    template <typename T>
    struct Box
    {
        T value;
    };
}

namespace
{
    using Names = std::vector<std::string>;

    TEST(CatchableTypeNames, ClassesAndTheirPublicBasesAsTheMicrosoftRuntimeNamesThem)
    {
        struct Case
        {
            const char* name;
            const std::type_info& type;
            Names expected;
        };
        // Bases are walked depth first, with each base's own bases before the next sibling, so
        // Diamond lists Left, Top and exception before Right. Any inline namespace the library
        // nests std::filesystem in is left out. Types without a decorated form fall back to a
        // single readable name with no bases.
        const Case cases[] = {
            {"StandardType", typeid(std::runtime_error), {".?AVruntime_error@std@@", ".?AVexception@std@@"}},
            {"NestedScopes",
             typeid(crash_tests::LoadError),
             {".?AVLoadError@crash_tests@@", ".?AVruntime_error@std@@", ".?AVexception@std@@"}},
            {"SecondBaseAfterTheFirstBasesOwn",
             typeid(crash_tests::Mixed),
             {".?AVMixed@crash_tests@@", ".?AVPlain@crash_tests@@", ".?AVlogic_error@std@@", ".?AVexception@std@@"}},
            {"PrivateBaseLeftOut", typeid(crash_tests::Hidden), {".?AVHidden@crash_tests@@", ".?AVexception@std@@"}},
            {"VirtualBaseOnce",
             typeid(crash_tests::Diamond),
             {".?AVDiamond@crash_tests@@", ".?AVLeft@crash_tests@@", ".?AVTop@crash_tests@@", ".?AVexception@std@@",
              ".?AVRight@crash_tests@@"}},
            {"InlineAbiNamespaceLeftOut",
             typeid(std::filesystem::filesystem_error),
             {".?AVfilesystem_error@filesystem@std@@", ".?AVsystem_error@std@@", ".?AVruntime_error@std@@",
              ".?AVexception@std@@"}},
            {"TemplateKeepsItsReadableName", typeid(crash_tests::Box<int>), {"class crash_tests::Box<int>"}},
            {"NotAClass", typeid(int), {"int"}},
            {"Pointer", typeid(const char*), {"char const*"}},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(CatchableTypeNames(c.type), c.expected) << c.name;
        }
    }

    // Distinct register values, so each one copied into the record can be told apart.
    constexpr host::seh::Context kWhere{1, 2, 3, 4, 5, 6, 0x0019FF00, 0x0019FF20, 0x6D401234, 0x246};

    // DescribeCaughtException is called inside catch (...), where the thrown object is the current
    // exception.
    template <typename Throw>
    host::seh::ExceptionPointers DescribeThrown(Throw&& throwIt)
    {
        try
        {
            throwIt();
        }
        catch (...)
        {
            return DescribeCaughtException(kWhere);
        }
        // Returns empty pointers only after recording a failure.
        ADD_FAILURE() << "nothing was thrown";
        return {};
    }

    class CaughtExceptionTest : public testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            // Mapped once for the whole suite, before any report is built.
            host::sim::MapGameMemory();
        }

        // The report after the registers.
        static std::string ThrownPart(const host::seh::ExceptionPointers& pointers)
        {
            // Falls back to the whole report when the marker is missing, so a failing comparison
            // shows everything that was produced.
            const std::string report = BuildCrashReport(pointers);
            const std::size_t at = report.find("Thrown C++ type: ");
            return at == std::string::npos ? report : report.substr(at);
        }
    };

    TEST_F(CaughtExceptionTest, RecordIsTheOneTheMicrosoftRuntimeRaisesAtTheBoundary)
    {
        const host::seh::ExceptionPointers pointers = DescribeThrown([] { throw std::runtime_error("boom"); });

        // The record of the runtime's C++ throw: its code, flags 1, the boundary's eip as address,
        // and three parameters starting with the throw magic, with esp and ebp taken from the
        // given context.
        EXPECT_EQ(pointers.record.code, 0xE06D7363u);
        EXPECT_EQ(pointers.record.flags, 1u);
        EXPECT_EQ(pointers.record.address, kWhere.eip);
        ASSERT_EQ(pointers.record.parameters.size(), 3u);
        EXPECT_EQ(pointers.record.parameters[0], msvc::kThrowMagic);
        EXPECT_EQ(pointers.context.esp, kWhere.esp);
        EXPECT_EQ(pointers.context.ebp, kWhere.ebp);
        // Each base appears on its own indented line after the type, followed by the what() line.
        EXPECT_EQ(ThrownPart(pointers), "Thrown C++ type: class std::runtime_error\n"
                                        "    : class std::exception\n"
                                        "std::exception::what() = boom\n");
    }

    TEST_F(CaughtExceptionTest, ReportNamesEveryTypeAndWhatWhenThereIsOne)
    {
        struct Case
        {
            const char* name;
            std::function<void()> throwIt;
            std::string expected;
        };
        // An int has no std::exception base, so there is no what() line. system_error's text comes
        // from the library, so its expected line is built from the same what().
        const Case cases[] = {
            {"OwnClass",
             [] { throw crash_tests::LoadError("no model 400"); },
             "Thrown C++ type: class crash_tests::LoadError\n"
             "    : class std::runtime_error\n"
             "    : class std::exception\n"
             "std::exception::what() = no model 400\n"},
            {"StdExceptionNotFirst",
             [] { throw crash_tests::Mixed(); },
             "Thrown C++ type: class crash_tests::Mixed\n"
             "    : class crash_tests::Plain\n"
             "    : class std::logic_error\n"
             "    : class std::exception\n"
             "std::exception::what() = mixed\n"},
            {"NoStdException", [] { throw 42; }, "Thrown C++ type: int\n"},
            {"SystemError",
             [] { throw std::system_error(std::make_error_code(std::errc::no_space_on_device), "write"); },
             fmt::format("Thrown C++ type: class std::system_error\n"
                         "    : class std::runtime_error\n"
                         "    : class std::exception\n"
                         "std::exception::what() = {}\n",
                         std::system_error(std::make_error_code(std::errc::no_space_on_device), "write").what())},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(ThrownPart(DescribeThrown(c.throwIt)), c.expected) << c.name;
        }
    }

    TEST_F(CaughtExceptionTest, WithoutAnExceptionTheRecordPointsAtNothing)
    {
        // Called outside any catch, so no exception is current.
        const host::seh::ExceptionPointers pointers = DescribeCaughtException(kWhere);

        // The magic stays but both pointers are zero, and the report says the type could not be
        // read rather than failing.
        EXPECT_EQ(pointers.record.parameters, (std::vector<std::uint32_t>{msvc::kThrowMagic, 0, 0}));
        EXPECT_NE(BuildCrashReport(pointers).find("failed to read the thrown C++ type information\n"),
                  std::string::npos);
    }
}
