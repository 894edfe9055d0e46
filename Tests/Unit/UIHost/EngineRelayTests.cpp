/*
 * Covers EngineRelay, which sits on the pipe to a browser engine that speaks DevTools-style JSON.
 * Each engine message goes through Inspect, which returns the text to pass on to the client, or an
 * empty string to swallow it, and may send commands of its own to the engine. The Relay fixture
 * collects those commands through a FakePipeProcess so they can be listed per session. Pages that
 * the client attaches to get the bridge binding and script installed. Child frames are handled by
 * the relay alone, and their binding calls are rewritten as events of the page they belong to.
 */
#include "UIHost/BridgeScript.h"
#include "UIHost/EngineRelay.h"
#include "Support/FakePipeProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace
{
    using Json = nlohmann::json;

    struct Relay
    {
        // sent is declared before relay, so it is built first and already exists when the fake
        // process is given it.
        std::vector<Json> sent;
        uihost::EngineRelay relay{nullptr, std::make_unique<FakePipeProcess>(sent)};

        // Lists the method names of the commands sent for one session; a command without a
        // sessionId counts as session "".
        std::vector<std::string> SentMethods(const std::string& session) const
        {
            std::vector<std::string> methods;
            for (const Json& message : sent)
            {
                if (message.value("sessionId", "") == session)
                {
                    methods.push_back(message["method"]);
                }
            }
            return methods;
        }
    };

    // Builds an attach event for a target with id "T". A non-empty parent places the event inside
    // that session, as for a frame attached under a page.
    std::string Attached(const std::string& type, const std::string& session, const std::string& parent = {})
    {
        Json event{{"method", "Target.attachedToTarget"},
                   {"params", {{"sessionId", session}, {"targetInfo", {{"type", type}, {"targetId", "T"}}}}}};
        if (!parent.empty())
        {
            event["sessionId"] = parent;
        }
        return event.dump();
    }

    std::string BindingCall(const std::string& session, const std::string& name, const std::string& payload)
    {
        return Json{{"method", "Runtime.bindingCalled"},
                    {"params", {{"name", name}, {"payload", payload}, {"executionContextId", 1}}},
                    {"sessionId", session}}
            .dump();
    }

    TEST(EngineRelay, APageTheClientAttachesGetsTheBridgeBeforeTheClientHearsOfIt)
    {
        Relay relay;
        const std::string event = Attached("page", "S1");
        // The attach event comes back unchanged, but only after the relay has sent the five setup
        // commands for S1, in the listed order.
        EXPECT_EQ(relay.relay.Inspect(std::string(event)), event);
        EXPECT_EQ(relay.SentMethods("S1"),
                  (std::vector<std::string>{"Page.enable", "Runtime.enable", "Runtime.addBinding",
                                            "Page.addScriptToEvaluateOnNewDocument", "Target.setAutoAttach"}));
        EXPECT_EQ(relay.sent[2]["params"]["name"], uihost::kBindingName);
        EXPECT_EQ(relay.sent[3]["params"]["source"], uihost::BridgeScript());
        for (const Json& message : relay.sent)
        {
            // Every command id the relay uses is at least kOwnIdBase, which keeps its ids apart
            // from the client's own.
            EXPECT_GE(message["id"].get<std::int64_t>(), uihost::EngineRelay::kOwnIdBase);
        }
    }

    TEST(EngineRelay, ChildFramesAreTheRelaysOwnAndTheirEventsComeFromThePage)
    {
        Relay relay;
        relay.relay.Inspect(Attached("page", "S1"));
        relay.sent.clear();
        // A frame of another site: bridged, started, and not shown to the client.
        EXPECT_EQ(relay.relay.Inspect(Attached("iframe", "C1", "S1")), "");
        EXPECT_EQ(relay.SentMethods("C1").back(), "Runtime.runIfWaitingForDebugger");
        // A frame inside that frame still belongs to the page.
        EXPECT_EQ(relay.relay.Inspect(Attached("iframe", "C2", "C1")), "");

        // A binding call from C2, nested two levels below the page, comes out as an emit_event on
        // the page session S1.
        const Json fromChild = Json::parse(relay.relay.Inspect(BindingCall("C2", std::string(uihost::kBindingName), "[\"x\"]")));
        EXPECT_EQ(fromChild, (Json{{"method", "emit_event"}, {"params", {{"payload", "[\"x\"]"}}}, {"sessionId", "S1"}}));

        const std::string detached =
            Json{{"method", "Target.detachedFromTarget"}, {"params", {{"sessionId", "C2"}}}, {"sessionId", "C1"}}.dump();
        // The detach of a relay-owned frame is swallowed as well.
        EXPECT_EQ(relay.relay.Inspect(std::string(detached)), "");
    }

    TEST(EngineRelay, PassesEverythingElseUnchangedAndKeepsItsOwnAnswers)
    {
        Relay relay;
        const std::string frame = R"({"method":"Page.screencastFrame","params":{"data":"QUJD","sessionId":3},"sessionId":"S1"})";
        // A message that concerns none of the relay's own targets or binding, an ordinary answer,
        // a call to another binding and text that is not JSON all come back byte for byte.
        EXPECT_EQ(relay.relay.Inspect(std::string(frame)), frame);
        const std::string answer = R"({"id":7,"result":{}})";
        EXPECT_EQ(relay.relay.Inspect(std::string(answer)), answer);
        const std::string otherBinding = BindingCall("S1", "somethingElse", "p");
        EXPECT_EQ(relay.relay.Inspect(std::string(otherBinding)), otherBinding);
        // An answer with this large id is taken as the relay's own and dropped, while id 7 above
        // passes through.
        EXPECT_EQ(relay.relay.Inspect(R"({"id":1073741830,"result":{}})"), "");
        EXPECT_EQ(relay.relay.Inspect("not json at all"), "not json at all");
    }
}
