#include "UIHost/EngineRelay.h"

#include "Host/DevTools/MessageReader.h"
#include "UIHost/BridgeScript.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string_view>
#include <condition_variable>
#include <thread>

namespace
{
    using Json = nlohmann::json;

    // The methods the relay looks at. Anything else passes without being
    // parsed: screencast frames are megabytes.
    constexpr std::string_view kWatched[] = {
        "Target.attachedToTarget",
        "Target.detachedFromTarget",
        "Runtime.bindingCalled",
    };

    // The method of an event as the engine writes it ({"method":"X",...}), or
    // empty for anything else.
    std::string_view MethodOf(std::string_view message)
    {
        constexpr std::string_view prefix = R"({"method":")";
        if (message.substr(0, prefix.size()) != prefix)
        {
            return {};
        }
        message.remove_prefix(prefix.size());
        const std::size_t end = message.find('"');
        return end == std::string_view::npos ? std::string_view{} : message.substr(0, end);
    }

    // The id of an answer as the engine writes it ({"id":N,...}), or -1.
    std::int64_t IdOf(std::string_view message)
    {
        constexpr std::string_view prefix = R"({"id":)";
        if (message.substr(0, prefix.size()) != prefix)
        {
            return -1;
        }
        std::int64_t id = 0;
        for (std::size_t i = prefix.size(); i < message.size() && message[i] >= '0' && message[i] <= '9'; ++i)
        {
            id = id * 10 + (message[i] - '0');
            if (id > (std::int64_t{1} << 52))
            {
                return -1;
            }
        }
        return id;
    }

    void Log(const std::string& line)
    {
        std::fprintf(stderr, "[uihost] %s\n", line.c_str());
        std::fflush(stderr);
    }
}

uihost::EngineRelay::EngineRelay(std::unique_ptr<host::devtools::ParentPipe> client,
                                 std::unique_ptr<host::devtools::PipeProcess> engine)
    : client_(std::move(client)), engine_(std::move(engine))
{
}

void uihost::EngineRelay::SendToEngine(const std::string& method, const std::string& paramsJson,
                                       const std::string& sessionId)
{
    std::lock_guard lock(engineWriteMutex_);
    const std::string message = R"({"id":)" + std::to_string(nextId_++) + R"(,"method":)" + Json(method).dump() +
                                R"(,"params":)" + paramsJson + R"(,"sessionId":)" + Json(sessionId).dump() + "}";
    engine_->Write(std::string_view(message.c_str(), message.size() + 1));
}

void uihost::EngineRelay::InstallBridge(const std::string& sessionId, bool childFrame)
{
    // Scripts for new documents run only with the page domain on, and calls
    // of a binding are reported only with the runtime domain on.
    SendToEngine("Page.enable", "{}", sessionId);
    SendToEngine("Runtime.enable", "{}", sessionId);
    SendToEngine("Runtime.addBinding", Json{{"name", kBindingName}}.dump(), sessionId);
    SendToEngine("Page.addScriptToEvaluateOnNewDocument",
                 Json{{"source", BridgeScript()}, {"runImmediately", true}}.dump(), sessionId);
    // Frames of other sites run in processes of their own: the relay
    // attaches to each before it runs anything and gives it the bridge too.
    SendToEngine("Target.setAutoAttach",
                 Json{{"autoAttach", true},
                      {"waitForDebuggerOnStart", true},
                      {"flatten", true},
                      {"filter", Json::array({Json{{"type", "iframe"}, {"exclude", false}}})}}
                     .dump(),
                 sessionId);
    if (childFrame)
    {
        SendToEngine("Runtime.runIfWaitingForDebugger", "{}", sessionId);
    }
}

std::string uihost::EngineRelay::Inspect(std::string&& message)
{
    const std::int64_t id = IdOf(message);
    if (id >= kOwnIdBase)
    {
        if (message.find(R"("error":)") != std::string::npos)
        {
            Log("a command of the bridge failed: " + message.substr(0, 300));
        }
        return {};
    }
    const std::string_view method = MethodOf(message);
    bool watched = false;
    for (std::string_view name : kWatched)
    {
        watched = watched || method == name;
    }
    if (!watched)
    {
        return std::move(message);
    }

    Json parsed = Json::parse(message, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
    {
        return std::move(message);
    }
    const std::string session = parsed.value("sessionId", std::string());
    const Json& params = parsed["params"];
    if (method == "Target.attachedToTarget")
    {
        const std::string type = params["targetInfo"].value("type", std::string());
        const std::string attached = params.value("sessionId", std::string());
        if (session.empty() && type == "page")
        {
            // The client attached to one of its pages.
            InstallBridge(attached, false);
            return std::move(message);
        }
        if (type == "iframe")
        {
            const auto parent = childFrames_.find(session);
            childFrames_[attached] = parent != childFrames_.end() ? parent->second : session;
            InstallBridge(attached, true);
            return {};
        }
        return std::move(message);
    }
    if (method == "Target.detachedFromTarget")
    {
        const std::string detached = params.value("sessionId", std::string());
        if (childFrames_.erase(detached) != 0)
        {
            return {};
        }
        return std::move(message);
    }
    // Runtime.bindingCalled
    if (params.value("name", std::string()) != kBindingName)
    {
        return std::move(message);
    }
    const auto child = childFrames_.find(session);
    const std::string page = child != childFrames_.end() ? child->second : session;
    Json event{{"method", "emit_event"}, {"params", {{"payload", params.value("payload", std::string())}}}};
    event["sessionId"] = page;
    return event.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void uihost::EngineRelay::PumpClient()
{
    // The client's messages go to the engine as they are; only the turns
    // with the relay's own commands are kept.
    host::devtools::MessageReader reader(
        host::devtools::kMaxMessageLength,
        [this](std::string&& message) {
            message.push_back('\0');
            std::lock_guard lock(engineWriteMutex_);
            engine_->Write(message);
        },
        [](std::size_t length) { Log("dropped a message of the client of " + std::to_string(length) + " bytes"); });
    char buffer[64 * 1024];
    for (;;)
    {
        const std::ptrdiff_t got = client_->Read(buffer, sizeof buffer);
        if (got <= 0)
        {
            break;
        }
        reader.Feed(buffer, static_cast<std::size_t>(got));
    }
}

int uihost::EngineRelay::Run()
{
    std::mutex endMutex;
    std::condition_variable ended;
    bool engineEnded = false;
    bool clientEnded = false;
    const auto signal = [&](bool& flag) {
        std::lock_guard lock(endMutex);
        flag = true;
        ended.notify_all();
    };

    std::thread engineReader([&] {
        host::devtools::MessageReader reader(
            host::devtools::kMaxMessageLength,
            [this](std::string&& message) {
                std::string out = Inspect(std::move(message));
                if (!out.empty())
                {
                    out.push_back('\0');
                    client_->Write(out);
                }
            },
            [](std::size_t length) {
                Log("dropped a message of the engine of " + std::to_string(length) + " bytes");
            });
        std::vector<char> buffer(256 * 1024);
        for (;;)
        {
            const std::ptrdiff_t got = engine_->Read(buffer.data(), buffer.size());
            if (got <= 0)
            {
                break;
            }
            reader.Feed(buffer.data(), static_cast<std::size_t>(got));
        }
        signal(engineEnded);
    });
    // Ends when the client closes its pipe: it ended, or it let us go.
    std::thread clientReader([&] {
        PumpClient();
        signal(clientEnded);
    });

    bool engineFirst = false;
    {
        std::unique_lock lock(endMutex);
        ended.wait(lock, [&] { return engineEnded || clientEnded; });
        engineFirst = engineEnded;
    }
    if (engineFirst)
    {
        Log("the engine ended");
        // The client's pipe stays open until this process ends, which tells
        // the client that its engine is gone.
        clientReader.detach();
        engineReader.join();
        return 1;
    }
    clientReader.join();
    // Closing its pipe asks the engine to leave; it is ended if it does not.
    engine_->End();
    engineReader.join();
    return 0;
}
