/*
 * Checks what the crash handler does when the simulated game fails: one error dialog, exit code 1,
 * log lines that name the guard that caught the failure, and the text of the crash report. Each
 * test builds a SimRun from a scenario document of steps, then reads the recorded logs, message
 * boxes, frames and exit records. Report and ExpectCrashDialog hold the checks that every
 * exception test shares. The last tests cover the model-info table watcher, which logs writes only
 * when its command-line switch is given.
 */
#include "Support/SimRun.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
    using nlohmann::json;

    constexpr const char* kCrashCaption = "Краш! | Velmora";
    constexpr const char* kExceptionCrashText = "Ваша игра крашнулась!\nКраш вызван исключением. Подробности в логе";

    // The one Critical line that holds the crash report.
    std::string Report(const SimRun& run)
    {
        // Returns the first Critical record whose text starts with "Exception 0x"; rfind at
        // position 0 tests for a prefix. If there is none it returns an empty string, so the
        // equality checks fail with a readable diff rather than crashing.
        for (const json& record : run.Records("log"))
        {
            const std::string text = record["text"];
            if (record["level"] == "Critical" && text.rfind("Exception 0x", 0) == 0)
            {
                return text;
            }
        }
        return "";
    }

    void ExpectCrashDialog(const SimRun& run, const std::string& text)
    {
        const std::vector<json> boxes = run.Records("msgbox");
        // An ASSERT_EQ inside a void helper returns only from the helper. A wrong box count skips
        // the remaining checks here, but the calling test goes on.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]["title"], kCrashCaption);
        EXPECT_EQ(boxes[0]["text"], text);
        EXPECT_EQ(boxes[0]["flags"], 0x10);
        // Every crash path checked through this helper must end the process with code 1.
        EXPECT_EQ(run.ExitCode(), 1);
    }

    TEST(CrashHandler, AccessViolationInTheGameIsReportedFromTheWinMainGuard)
    {
        // Runs one frame, raises the exception on the game thread, then asks for a second frame
        // that must never run. That is why only one frames record is expected at the end.
        const SimRun run(json{{"steps",
                               {{{"frames", 1}},
                                {{"raise", {{"code", 0xC0000005}, {"address", 0x53BEE0}, {"parameters", {1, 0x1234}}}}},
                                {{"frames", 1}}}}});
        ExpectCrashDialog(run, kExceptionCrashText);
        // The WinMain guard has to log before the crash banner, which shows the exception was
        // caught there and not by the global filter.
        const int guardLine = run.IndexOfLog("Got an exception from game's WinMain");
        ASSERT_GE(guardLine, 0);
        EXPECT_LT(guardLine, run.IndexOfLog(" ---==== Crash! ====--- "));
        EXPECT_TRUE(run.HasLog("Crash caused by an exception"));
        // The bracket gives the module path plus an offset: 0x53bee0 minus 0x13bee0 leaves
        // 0x400000 as the module's start. Parameters are printed as eight uppercase hex digits,
        // while the address in the first line is lowercase and unpadded.
        const std::string expectedStart = "Exception 0xC0000005 at address 0x53bee0 [" +
                                          (run.Result().gameDir / "gta_sa.exe").string() +
                                          " + 0x13bee0]\nException parameters:\n  [0] 0x00000001\n  [1] 0x00001234\n"
                                          "Context:\n  EAX: 0x00000000 EBX: 0x00000000 ECX: 0x00000000 EDX: 0x00000000\n"
                                          "  ESI: 0x00000000 EDI: 0x00000000 ESP: 0x0019FF40 EBP: 0x0019FF88\n";
        // The whole report is compared, so a raised exception must produce nothing after the
        // register dump.
        EXPECT_EQ(Report(run), expectedStart);
        EXPECT_EQ(run.Records("frames").size(), 1u);
    }

    TEST(CrashHandler, ThrownCppObjectListsItsTypesAndWhat)
    {
        // The types are given most derived first. The report turns each into a readable class name
        // and indents each base under it with a colon.
        const SimRun run(json{{"steps",
                               {{{"throw_cpp",
                                  {{"types", {".?AVruntime_error@std@@", ".?AVexception@std@@"}}, {"what", "boom"}}}}}}});
        ExpectCrashDialog(run, kExceptionCrashText);
        const std::string report = Report(run);
        const std::string tail =
            "Thrown C++ type: class std::runtime_error\n    : class std::exception\nstd::exception::what() = boom\n";
        // The size is checked before substr, because a report shorter than the tail would make
        // size() - tail.size() wrap around.
        ASSERT_GE(report.size(), tail.size());
        EXPECT_EQ(report.substr(report.size() - tail.size()), tail) << report;
        // Only the text up to the bracket is fixed; the module part after it is not checked.
        EXPECT_EQ(report.rfind("Exception 0xE06D7363 at address 0x401000 [", 0), 0u) << report;
    }

    TEST(CrashHandler, ExceptionEscapingAHookHandlerIsReportedAsAThrownCppObject)
    {
        // The task runs in the next frame, inside the handler of the frame hook.
        const SimRun run(json{{"steps", {{{"post_task", {{"throw", "task failed"}}}}, {{"frames", 2}}}}});

        ExpectCrashDialog(run, kExceptionCrashText);
        // Here the banner comes before the cause line and there is no WinMain guard line, unlike a
        // raised exception caught on the game thread.
        EXPECT_LT(run.IndexOfLog(" ---==== Crash! ====--- "), run.IndexOfLog("Crash caused by an exception"));
        EXPECT_FALSE(run.HasLog("Got an exception from game's WinMain"));
        const std::string report = Report(run);
        // The thrown object and its throw information sit in memory of the process.
        const std::regex expected(R"(Exception 0xE06D7363 at address 0x0
Exception parameters:
  \[0\] 0x19930520
  \[1\] 0x[0-9A-F]{8}
  \[2\] 0x[0-9A-F]{8}
Context:
  EAX: 0x00000000 EBX: 0x00000000 ECX: 0x00000000 EDX: 0x00000000
  ESI: 0x00000000 EDI: 0x00000000 ESP: 0x00000000 EBP: 0x00000000
Thrown C\+\+ type: class std::runtime_error
    : class std::exception
std::exception::what\(\) = task failed
)");
        EXPECT_TRUE(std::regex_match(report, expected))
            << report;
        // The process ended inside the first frame.
        EXPECT_TRUE(run.Records("frames").empty());
        // There must be exactly one exit record with code 1, and no sim_error record.
        ASSERT_EQ(run.Records("exit").size(), 1u);
        EXPECT_EQ(run.Records("exit")[0]["code"], 1);
        EXPECT_TRUE(run.Records("sim_error").empty());
    }

    TEST(CrashHandler, ExceptionOnAnotherThreadGoesThroughTheUnhandledFilter)
    {
        // The exception is raised off the game thread, so the WinMain guard never sees it and the
        // global unhandled filter logs it instead.
        const SimRun run(json{{"steps",
                               {{{"raise", {{"code", 0xC0000094}, {"address", 0x7FFE0010}, {"thread", "other"}}}}}}});
        ExpectCrashDialog(run, kExceptionCrashText);
        EXPECT_TRUE(run.HasLog("Got global unhandled exception"));
        EXPECT_FALSE(run.HasLog("Got an exception from game's WinMain"));
        // No parameters are given, so "Context:" follows the parameters header directly. No module
        // bracket follows the address.
        EXPECT_EQ(Report(run).rfind("Exception 0xC0000094 at address 0x7ffe0010\nException parameters:\nContext:\n", 0),
                  0u);
    }

    TEST(CrashHandler, BreakHandlersAndManualCrashEndWithTheirReasons)
    {
        // Each case holds a step, the log lines expected besides the common reason line, and the
        // reason shown in both the dialog and the log.
        struct Case
        {
            json step;
            std::vector<std::string> logs;
            const char* reason;
        };
        // The imgui_assert case shares its reason with failed_assertion; its own expression and
        // place lines are checked in the next test.
        const Case cases[] = {
            {{{"manual_crash", "SA:MP is not loaded"}}, {}, "SA:MP is not loaded"},
            {{{"failed_assertion", "count > 0"}}, {"Assertation failure! Expression: count > 0"}, "Assertation failure"},
            {{{"unreachable", true}}, {"Reached unreachable code!"}, "Reached unreachable code"},
            {{{"imgui_assert", true}}, {}, "Assertation failure"},
        };
        for (const Case& c : cases)
        {
            // Each case gets a fresh run, so records from one case never mix with another.
            const SimRun run(json{{"steps", {c.step}}});
            ExpectCrashDialog(run, std::string("Ваша игра крашнулась!\nПричина: ") + c.reason);
            for (const std::string& line : c.logs)
            {
                EXPECT_TRUE(run.HasLog(line)) << line;
            }
            // Every path, manual_crash included, logs "Manual crash. Reason: " with the same
            // reason the dialog shows.
            EXPECT_TRUE(run.HasLog(std::string("Manual crash. Reason: ") + c.reason)) << c.reason;
            const std::vector<json> exits = run.Records("exit");
            ASSERT_EQ(exits.size(), 1u);
            EXPECT_EQ(exits[0]["code"], 1);
        }
    }

    TEST(CrashHandler, ImGuiAssertionsNameTheirExpressionAndPlace)
    {
        const SimRun run(json{{"steps", {{{"imgui_assert", true}}}}});
        const std::vector<std::string> logs = run.LogTexts();
        const auto expression = std::find_if(logs.begin(), logs.end(), [](const std::string& text) {
            return text.rfind("Assertation failure! Expression: ", 0) == 0;
        });
        ASSERT_NE(expression, logs.end());
        EXPECT_NE(expression->find("GImGui"), std::string::npos) << *expression;
        // The place is logged as the line right after the expression. The end check guards the
        // dereference.
        ASSERT_NE(expression + 1, logs.end());
        EXPECT_NE((expression + 1)->find("imgui.cpp:"), std::string::npos) << *(expression + 1);
    }

    TEST(CrashHandler, WinMainNamesTheGameThreadAndAnnouncesTheGame)
    {
        // An empty step list only starts the game and ends it.
        const SimRun named(json{{"trace_events", true}, {"steps", json::array()}});
        ASSERT_EQ(named.Records("thread_named").size(), 1u);
        EXPECT_EQ(named.Records("thread_named")[0]["name"], "GTA:SA Game Thread");
        // The thread is named before the first event, that first event is winmain, and it comes
        // before the winmain record.
        EXPECT_LT(named.IndexOfFirst("thread_named"), named.IndexOfFirst("event"));
        EXPECT_EQ(named.Records("event")[0]["event"], "struct events::game::winmain");
        EXPECT_LT(named.IndexOfFirst("event"), named.IndexOfFirst("winmain"));

        // Without SetThreadDescription the client only logs a line and the game still exits with
        // 0.
        const SimRun old(json{{"set_thread_description", false}, {"steps", json::array()}});
        EXPECT_TRUE(old.HasLog("SetThreadDescription is unavailable. Is window really old?"));
        EXPECT_EQ(old.ExitCode(), 0);
    }

    TEST(ModelInfoWatcher, LogsEachWriteToTheTable)
    {
        const SimRun run(json{
            {"command_line", "gta_sa.exe Player@127.0.0.1@7777@ --vlm-enable-ms_modelInfoPtrs-watcher"},
            {"steps",
             {{{"game_write", {{"address", 0xA9B0C8 + 8}, {"value", 0x00C0FFEE}, {"eip", 0x4C6790}}}},
              {{"game_write", {{"address", 0xA9B0CA}, {"value", 1}, {"eip", 0x4C6791}}}},
              {{"game_write", {{"address", 0xA9B0C8 + 4 * 19999}, {"value", 0x12345678}, {"eip", 0x4C67A0}}}},
              {{"frames", 1}}}}});
        EXPECT_EQ(run.ExitCode(), 0);
        EXPECT_TRUE(run.HasLog("!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!! --vlm-enable-ms_modelInfoPtrs-watcher IS ENABLED!!! "
                               "This will fuck up the performance!!"));
        EXPECT_TRUE(run.HasLog("ms_modelInfoPtrs[2] = 00C0FFEE, 004C6790"));
        EXPECT_TRUE(run.HasLog("Fuck, write is on 0xa9b0ca"));
        EXPECT_TRUE(run.HasLog("ms_modelInfoPtrs[19999] = 12345678, 004C67A0"));
    }

    TEST(ModelInfoWatcher, StaysOffWithoutItsSwitch)
    {
        // Without the switch, the same kind of write leaves no log line that mentions the table.
        const SimRun run(json{{"steps", {{{"game_write", {{"address", 0xA9B0C8}, {"value", 5}, {"eip", 0x4C6790}}}}}}});
        EXPECT_EQ(run.ExitCode(), 0);
        for (const std::string& text : run.LogTexts())
        {
            EXPECT_EQ(text.find("ms_modelInfoPtrs"), std::string::npos) << text;
        }
    }
}
