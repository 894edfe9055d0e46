/*
 * Checks the crash handler's fatal paths from start to finish. Each scenario runs in a child
 * process through RunInChild, and the test reads back the child's result: exit code, signal,
 * message box records, log lines and crash report. ExpectEndedWithTheDialog is the common verdict
 * for them. StartLogger must run inside the child before the crash so that the log lines the
 * checks search for exist there. The last test works on the simulated exception dispatcher
 * directly, without a child.
 */
#include "Client/Private/Crashes/BreakHandlers.h"
#include "Client/Private/Crashes/CrashHandler.h"
#include "Client/Private/FontsManager.h"
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Client/Private/Patches/ManagerPatches.h"

#include "Host/Public/ExceptionHandling.h"
#include "Host/Public/Memory.h"
#include "Host/Public/Threads.h"
#include "Host/Sim/Scenario/Runner.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/Faults.h"
#include "Host/Sim/World/Process.h"
#include "Shared/Public/Logger.h"
#include "Support/ChildProcess.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The fatal paths of the crash handler end the process, so each runs in a
// child process whose trace (log lines, message boxes, the exit) is read back.
namespace
{
    using nlohmann::json;

    // Caption that every crash dialog must carry; ExpectEndedWithTheDialog compares it with the
    // title of the single message box.
    constexpr const char* kCrashCaption = "Краш! | Velmora";
    // Dialog text shared by every path that reports an exception rather than a stated reason:
    // ReportException, ReportCaughtException, an escaped throw and a fault on a started thread.
    constexpr const char* kExceptionCrashText = "Ваша игра крашнулась!\nКраш вызван исключением. Подробности в логе";

    // Points the logger singleton at path, terminating any logger already initialized first so
    // that a fresh one is created for this path.
    void StartLogger(const std::string& path)
    {
        if (Singleton<Logger>::IsInitialized())
        {
            Singleton<Logger>::Terminate();
        }
        Singleton<Logger>::Initialize(path);
    }

    // Every write of the log fails, as on a full disk.
    void StartLoggerOnAFullDisk()
    {
        StartLogger("/dev/full");
    }

    // The child must exit by itself with code 1 rather than die of a signal, and must show exactly
    // one message box; with none or two, the ASSERT stops before the title and text checks.
    void ExpectEndedWithTheDialog(const ChildResult& result, const std::string& text)
    {
        // value_or(0) only feeds the failure message; the check itself is that no signal ended the
        // child.
        EXPECT_FALSE(result.signal) << "signal " << result.signal.value_or(0);
        EXPECT_EQ(result.exitCode, 1);
        const std::vector<json> boxes = result.Records("msgbox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]["title"], kCrashCaption);
        EXPECT_EQ(boxes[0]["text"], text);
    }

    // Throws and catches in place so that ReportCaughtException runs while an exception is being
    // handled; noreturn matches the expectation that the report ends the child.
    [[noreturn]] void ReportCaughtRuntimeError()
    {
        try
        {
            throw std::runtime_error("boom");
        }
        catch (...)
        {
            CrashHandler::ReportCaughtException({});
        }
    }

    TEST(CrashPaths, ReachTheirDialogAndExitWhenTheLogCannotBeWritten)
    {
        struct Case
        {
            const char* name;
            std::function<void()> crash;
            const char* dialog;
        };
        // Each case pairs one fatal entry point with the dialog text it must produce.
        // ReportException gets a hand-built access-violation record at 0x53BEE0, so no real fault
        // is needed; the assertion and unreachable cases pass a file and line, yet their dialogs
        // show only a fixed reason.
        const Case cases[] = {
            {"ManualCrash", [] { CrashHandler::ManualCrash("disk full"); }, "Ваша игра крашнулась!\nПричина: disk full"},
            {"ReportException",
             [] { CrashHandler::ReportException({{host::seh::kAccessViolation, 0, 0x53BEE0, {0, 0x10}}, {}}); },
             kExceptionCrashText},
            {"ReportCaughtException", &ReportCaughtRuntimeError, kExceptionCrashText},
            {"AssertionFailure",
             [] { OnAssertionFailure("count > 0", "Hotkeys.cpp", 12); },
             "Ваша игра крашнулась!\nПричина: Assertation failure"},
            {"Unreachable", [] { OnUnreachable("Hotkeys.cpp", 40); },
             "Ваша игра крашнулась!\nПричина: Reached unreachable code"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Order inside the child: the handler exists before the logger is pointed at
            // /dev/full, and only then is the crash raised, so the crash path itself meets the
            // failing writes.
            const ChildResult result = RunInChild([&] {
                Singleton<CrashHandler>::Initialize();
                StartLoggerOnAFullDisk();
                c.crash();
            });
            ExpectEndedWithTheDialog(result, c.dialog);
            // The logger was asked, and failed.
            EXPECT_FALSE(result.Records("log").empty());
        }
    }

    // An exception escaping a std::thread and a bare std::terminate both reach the handler
    // CatchEscapes installs; the first is reported as an exception with a full report, the second
    // as a manual crash with a fixed reason.
    TEST(CrashPaths, TerminateReportsTheExceptionThatEndedIt)
    {
        const TempDir dir;
        const ChildResult escaped = RunInChild([&] {
            CrashHandler::CatchEscapes();
            StartLogger((dir.Path() / "client.log").string());
            // Nothing on that thread catches it.
            std::thread([] { throw std::runtime_error("nobody caught me"); }).join();
        });
        ExpectEndedWithTheDialog(escaped, kExceptionCrashText);
        EXPECT_TRUE(escaped.HasLog("Crash caused by an exception"));
        const std::string report = escaped.Report();
        // rfind with position 0 matches only at the start, so this is a starts-with check on the
        // header up to the first listed parameter.
        EXPECT_EQ(report.rfind("Exception 0xE06D7363 at address 0x0\nException parameters:\n  [0] 0x19930520\n", 0), 0u)
            << report;
        const std::string tail = "Thrown C++ type: class std::runtime_error\n"
                                 "    : class std::exception\n"
                                 "std::exception::what() = nobody caught me\n";
        // Guards the subtraction below: with a shorter report, report.size() - tail.size() would
        // wrap around and substr would throw.
        ASSERT_GE(report.size(), tail.size()) << report;
        EXPECT_EQ(report.substr(report.size() - tail.size()), tail);

        const ChildResult bare = RunInChild([&] {
            CrashHandler::CatchEscapes();
            StartLogger((dir.Path() / "client.log").string());
            // No exception is in flight here, so the handler must fall back to a manual crash
            // whose reason is both logged and shown.
            std::terminate();
        });
        ExpectEndedWithTheDialog(bare, "Ваша игра крашнулась!\nПричина: Terminate called without an exception");
        EXPECT_TRUE(bare.HasLog("Manual crash. Reason: Terminate called without an exception"));
    }

    TEST(CrashPaths, ThreadsOfTheSystemReportWhatLeavesThem)
    {
        const TempDir dir;
        // Runs body on a thread started through host::threads::Start with CatchEscapes and the
        // CrashHandler singleton in place; the main thread then sleeps so the child is still alive
        // when the started thread's failure ends it. The ASSERT leaves the lambda early only if
        // Start fails.
        const auto startAndWait = [&](std::function<void()> body) {
            CrashHandler::CatchEscapes();
            Singleton<CrashHandler>::Initialize();
            StartLogger((dir.Path() / "client.log").string());
            ASSERT_TRUE(host::threads::Start(std::move(body)));
            std::this_thread::sleep_for(std::chrono::seconds(8));
        };

        const ChildResult thrown = RunInChild([&] { startAndWait([] { throw std::runtime_error("thread failed"); }); });
        ExpectEndedWithTheDialog(thrown, kExceptionCrashText);
        // find, not an exact match: only the what() line is pinned down.
        EXPECT_NE(thrown.Report().find("std::exception::what() = thread failed\n"), std::string::npos)
            << thrown.Report();

        // A fault is a structured exception: nothing on the thread handles it.
        const ChildResult faulted = RunInChild([&] { startAndWait([] { host::memory::Read<int>(0x10); }); });
        ExpectEndedWithTheDialog(faulted, kExceptionCrashText);
        EXPECT_TRUE(faulted.HasLog("Got global unhandled exception"));
        // The report must open with the access-violation code, reached through the global
        // unhandled-exception path rather than a catch.
        EXPECT_EQ(faulted.Report().rfind("Exception 0xC0000005 at address 0x0\n", 0), 0u) << faulted.Report();
    }

    // Needs the logger to let the thread that holds its lock log again: until
    // then the child deadlocks and its alarm ends it.
    TEST(CrashPaths, CrashRaisedInsideTheLoggersObserverDoesNotDeadlock)
    {
        const TempDir dir;
        const ChildResult result = RunInChild([&] {
            StartLogger((dir.Path() / "client.log").string());
            // The callback runs for every logged line; only the exact text logged below triggers
            // ManualCrash, which then logs again from inside the logger's own callback.
            Singleton<Logger>::Get().SetCallback(
                [](LogLevel, std::string_view message, const char*, int, std::string_view, std::string_view) {
                    if (message == "observer crashes")
                    {
                        CrashHandler::ManualCrash("observer");
                    }
                });
            LOG_INFO("observer crashes");
        });
        ExpectEndedWithTheDialog(result, "Ваша игра крашнулась!\nПричина: observer");
    }

    // A SA:MP global the running build has no offset for ends the game before
    // anything reads the module's base as that global.
    TEST(CrashPaths, SampGlobalWithoutAnOffsetForTheRunningBuildEndsTheGame)
    {
        const TempDir dir;
        // The first offset serves build 0 and the second build 1; the zero for build 1 counts as
        // missing, as the r3 child shows.
        const samp::Global<GameAddress> onlyInR1{"pOnlyInR1", {0x21A0F8, 0}};
        const auto resolveOn = [&](int build) {
            StartLogger((dir.Path() / "client.log").string());
            SAMP::SetModule(0x10000000, build);
            // Resolve must end the game itself when the offset is missing; otherwise the address
            // would be logged and the child would return.
            const GameAddress address = SAMP::Resolve(onlyInR1).address;
            LOG_INFO("resolved at {:#x}", address);
        };

        const ChildResult r3 = RunInChild([&] { resolveOn(1); });
        ExpectEndedWithTheDialog(r3, "Ваша игра крашнулась!\nПричина: SA:MP Global variable offset is missing");
        EXPECT_TRUE(r3.HasLog("\"pOnlyInR1\" offset is missing"));

        // The build that has the offset resolves it; the child then returns.
        const ChildResult r1 = RunInChild([&] { resolveOn(0); });
        // The test expects 99 for a body that returns normally, distinct from the crash exit 1;
        // 0x10000000 + 0x21A0F8 gives the logged 0x1021a0f8.
        EXPECT_EQ(r1.exitCode, 99);
        EXPECT_TRUE(r1.HasLog("resolved at 0x1021a0f8"));
    }

    // So does the place of SA:MP's audio archive, before anything is written.
    TEST(CrashPaths, AnAudioArchivePlaceTheBuildLacksEndsTheGame)
    {
        const TempDir dir;
        // Build 0 has a zero here and build 1 has 0x6240C, so the module set with build 0 below
        // hits the missing case.
        const samp::Global<std::uint8_t> onlyInR3{"samp.saa disabling patch", {0, 0x6240C}};
        const ChildResult r1 = RunInChild([&] {
            StartLogger((dir.Path() / "client.log").string());
            SAMP::SetModule(0x10000000, 0);
            manager_patches::DisableAudioArchive(onlyInR3);
        });
        ExpectEndedWithTheDialog(r1, "Ваша игра крашнулась!\nПричина: SA:MP Global variable offset is missing");
        EXPECT_TRUE(r1.HasLog("\"samp.saa disabling patch\" offset is missing"));
    }

    // Without a default font no overlay can draw: the game ends with the
    // missing file logged before it.
    TEST(CrashPaths, FontsConfigWithoutALoadableDefaultEndsTheGame)
    {
        const TempDir dir;
        // Default names a file that does not exist under dir, while Chat names a system font, so
        // only the missing default can be fatal. The temporary stream is destroyed, and its text
        // flushed, at the end of this statement, before the child reads the file.
        std::ofstream(dir.Path() / "fonts.cfg") << "Default=missing.ttf\nChat=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n";
        const ChildResult result = RunInChild([&] {
            StartLogger((dir.Path() / "client.log").string());
            ImGui::CreateContext();
            Singleton<FontsManager>::Initialize(dir.Path() / "fonts.cfg", dir.Path());
        });
        ExpectEndedWithTheDialog(result, "Ваша игра крашнулась!\nПричина: No default font found in fonts config");
        // The default's name is resolved against dir, giving dir/missing.ttf in the log;
        // IndexOfLog gives each line's position, and the fatal line must come after the
        // missing-file line.
        const int missing = result.IndexOfLog("Font file \"" + (dir.Path() / "missing.ttf").string() +
                                              "\" doesn't exists (for key \"Default\")");
        const int fatal = result.IndexOfLog("No default font found in fonts config");
        EXPECT_GE(missing, 0);
        EXPECT_GT(fatal, missing);
    }

    // Runs in this process: a first-position vectored handler counts calls and continues execution
    // on a simulated guard-page exception. After RemoveHandlers the same raise finds no handler
    // and escapes as StructuredException, and the count stays at 1.
    TEST(ExceptionHandlers, RemovedVectoredHandlersAreNoLongerAsked)
    {
        host::sim::MapGameMemory();
        int asked = 0;
        host::seh::AddFirstVectoredHandler([&](host::seh::ExceptionPointers&) {
            ++asked;
            return host::seh::Disposition::ContinueExecution;
        });
        host::seh::ExceptionPointers guardPage;
        guardPage.record.code = host::seh::kGuardPageViolation;

        host::sim::Raise(guardPage);
        EXPECT_EQ(asked, 1);

        host::seh::RemoveHandlers();
        EXPECT_THROW(host::sim::Raise(guardPage), host::sim::StructuredException);
        EXPECT_EQ(asked, 1);
    }
}
