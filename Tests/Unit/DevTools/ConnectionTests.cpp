/*
 * Checks host::devtools::Connection, which writes commands through a process object, matches
 * answers to commands by id, passes events to a handler together with their session, and drops
 * anything that fits neither with a log line. Dispatch feeds in one message by hand. Start reads
 * the process's output on another thread and reports its end through the last constructor
 * argument. FakePipeProcess collects the sent commands in the given vector and can be given
 * NUL-separated output.
 */
#include "Host/DevTools/Connection.h"

#include "Support/FakePipeProcess.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using host::devtools::Json;

    struct Events
    {
        std::vector<std::string> seen;
    };

    TEST(DevToolsConnection, AnswersGoToTheirCommandAndEventsToTheHandler)
    {
        LogCapture log;
        std::vector<Json> sent;
        Events events;
        host::devtools::Connection connection(
            std::make_unique<FakePipeProcess>(sent),
            [&](std::string_view method, Json& params, const std::string& session) {
                events.seen.push_back(std::string(method) + "@" + session + ":" + params.dump());
            },
            [](std::int32_t) {});

        std::vector<std::string> answers;
        ASSERT_TRUE(connection.Send("A.one", Json::object(), "S", [&](const Json& result, const std::string& error) {
            answers.push_back(result.dump() + "|" + error);
        }));
        ASSERT_TRUE(connection.Send("A.two", Json::object(), {}, [&](const Json& result, const std::string& error) {
            answers.push_back(result.dump() + "|" + error);
        }));
        ASSERT_EQ(sent.size(), 2u);
        // Ids start at 1 and rise with each command; a session is sent only when one is given, so
        // the second command has no sessionId key.
        EXPECT_EQ(sent[0], (Json{{"id", 1}, {"method", "A.one"}, {"params", Json::object()}, {"sessionId", "S"}}));
        EXPECT_FALSE(sent[1].contains("sessionId"));

        // Answers arrive out of order. Id 2's error gives its callback a null result and the
        // message. The second answer for id 1 and the one for unknown id 99 reach no callback, and
        // nothing is logged for them.
        connection.Dispatch(R"({"id":2,"error":{"code":-32000,"message":"no such target"}})");
        connection.Dispatch(R"({"id":1,"result":{"x":1},"sessionId":"S"})");
        connection.Dispatch(R"({"id":1,"result":{}})");
        connection.Dispatch(R"({"id":99,"result":{}})");
        EXPECT_EQ(answers, (std::vector<std::string>{"null|no such target", "{\"x\":1}|"}));

        connection.Dispatch(R"({"method":"Page.loadEventFired","params":{"t":1},"sessionId":"S"})");
        EXPECT_EQ(events.seen, (std::vector<std::string>{"Page.loadEventFired@S:{\"t\":1}"}));
        EXPECT_TRUE(log.Messages().empty());
    }

    TEST(DevToolsConnection, MessagesThatAreNotTheProtocolAreDroppedWithALine)
    {
        LogCapture log;
        std::vector<Json> sent;
        Events events;
        host::devtools::Connection connection(
            std::make_unique<FakePipeProcess>(sent),
            [&](std::string_view method, Json&, const std::string&) { events.seen.emplace_back(method); },
            [](std::int32_t) {});
        // This text is 15 bytes, the count the log line gives; [1,2] is JSON but not an object,
        // and {"params":{}} has neither an id nor a method.
        connection.Dispatch("not json at all");
        connection.Dispatch("[1,2]");
        connection.Dispatch(R"({"params":{}})");
        EXPECT_TRUE(events.seen.empty());
        EXPECT_EQ(log.Messages(),
                  (std::vector<std::string>{
                      "Dropped a message of the browser engine that is not JSON (15 bytes)",
                      "Dropped a message of the browser engine that is neither an answer nor an event",
                      "Dropped a message of the browser engine that is neither an answer nor an event",
                  }));
    }

    TEST(DevToolsConnection, AMessageWhoseHandlingFailsIsDroppedAndTheNextOnesStillCome)
    {
        LogCapture log;
        std::vector<Json> sent;
        std::atomic<int> handled{0};
        std::atomic<bool> ended{false};
        // Two events separated by NUL bytes; params.at throws json's out_of_range for the first,
        // which is logged and dropped while the second still arrives, so handled ends at 2.
        const std::string output = std::string(R"({"method":"X.fails","params":{}})") + '\0' +
                                   R"({"method":"X.works","params":{"n":1}})" + '\0';
        host::devtools::Connection connection(
            std::make_unique<FakePipeProcess>(sent, output),
            [&](std::string_view method, Json& params, const std::string&) {
                ++handled;
                if (method == "X.fails")
                {
                    params.at("missing");
                }
            },
            [&](std::int32_t) { ended = true; });
        connection.Start();
        // Polls up to 500 times 2 ms, about a second, for the end callback.
        for (int i = 0; i < 500 && !ended.load(); ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(ended.load());
        EXPECT_EQ(handled.load(), 2);
        const std::vector<std::string> lines = log.Messages();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("Dropped a message of the browser engine: [json.exception.out_of_range", 0), 0u) << lines[0];
    }

    TEST(DevToolsConnection, AnEndedEngineTakesNoCommandsAndIsReportedOnce)
    {
        std::vector<Json> sent;
        std::atomic<int> ends{0};
        std::atomic<std::int32_t> endCode{-2};
        host::devtools::Connection connection(
            std::make_unique<FakePipeProcess>(sent), [](std::string_view, Json&, const std::string&) {},
            [&](std::int32_t code) {
                endCode = code;
                ++ends;
            });
        connection.Start();
        // The silent engine's output ends at once.
        for (int i = 0; i < 500 && connection.IsOpen(); ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(connection.IsOpen());
        // Once the engine has ended, Send refuses and writes nothing to the process.
        EXPECT_FALSE(connection.Send("A.late", Json::object()));
        EXPECT_TRUE(sent.empty());
        // The end callback is awaited on its own; it must have run once with code 0, which the
        // starting value of -2 tells apart from no call at all.
        for (int i = 0; i < 500 && ends.load() == 0; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(ends.load(), 1);
        EXPECT_EQ(endCode.load(), 0);
    }
}
