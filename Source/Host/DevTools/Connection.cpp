/*
 * Runs one DevTools connection over the engine's pipe. Send numbers each command, files its
 * handler in pending_ and writes the JSON with a NUL byte after it. The thread that Start launches
 * reads the pipe, feeds MessageReader and passes each whole message to Dispatch, so every handler
 * runs on that thread. Dispatch gives answers to the handler filed under their id and events to
 * onEvent_. When the pipe ends, ReadLoop closes the connection, records the exit code, drops the
 * waiting handlers and calls onEnd_; the destructor's Stop joins that thread, which uses `this`.
 */
#include "Host/DevTools/Connection.h"

#include "Host/DevTools/EngineLog.h"
#include "Host/DevTools/MessageReader.h"

#include <fmt/format.h>

#include <vector>

host::devtools::Connection::Connection(std::unique_ptr<PipeProcess> process, EventHandler onEvent, EndHandler onEnd)
    : process_(std::move(process)), onEvent_(std::move(onEvent)), onEnd_(std::move(onEnd))
{
}

host::devtools::Connection::~Connection()
{
    Stop();
}

void host::devtools::Connection::Stop()
{
    if (stopped_)
    {
        return;
    }
    stopped_ = true;
    if (process_)
    {
        // Ends the engine; the reader then sees the end of the pipe.
        process_->End();
    }
    if (reader_.joinable())
    {
        // Stop called from a handler runs on the reader thread itself, and joining its own thread
        // would throw, so it is detached and finishes ReadLoop alone.
        if (reader_.get_id() == std::this_thread::get_id())
        {
            reader_.detach();
        }
        else
        {
            reader_.join();
        }
    }
}

void host::devtools::Connection::Kill()
{
    if (process_)
    {
        // Nothing is joined here: the reader sees the pipe end and runs onEnd_ as it would for a
        // crash.
        process_->Terminate();
    }
}

void host::devtools::Connection::Start()
{
    // Call once: assigning over a joinable std::thread terminates the program.
    reader_ = std::thread([this] { ReadLoop(); });
}

bool host::devtools::Connection::Send(std::string_view method, Json params, const std::string& sessionId,
                                      ResultHandler onResult)
{
    if (!open_.load() || !process_)
    {
        return false;
    }
    std::int64_t id = 0;
    {
        // The handler is filed before the write, so an answer that comes back at once finds it.
        // Ids start at 1 and only grow; a command without a handler still uses an id, and Dispatch
        // drops its answer.
        std::lock_guard lock(pendingMutex_);
        id = nextId_++;
        if (onResult)
        {
            pending_.emplace(id, std::move(onResult));
        }
    }
    Json message{{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!sessionId.empty())
    {
        message["sessionId"] = sessionId;
    }
    // Invalid UTF-8 is replaced instead of making dump throw.
    std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    text.push_back('\0');
    // Without the lock, writes from several threads could interleave their bytes.
    std::lock_guard lock(writeMutex_);
    return process_->Write(text);
}

void host::devtools::Connection::Dispatch(std::string&& message)
{
    // Parsing without exceptions: bad JSON comes back as a discarded value.
    Json parsed = Json::parse(message, nullptr, false);
    if (parsed.is_discarded())
    {
        EngineLog(LogLevel::Warning, fmt::format("Dropped a message of the browser engine that is not JSON ({} bytes)",
                                                 message.size()));
        return;
    }
    std::string().swap(message);
    if (!parsed.is_object())
    {
        EngineLog(LogLevel::Warning, "Dropped a message of the browser engine that is neither an answer nor an event");
        return;
    }
    const auto id = parsed.find("id");
    if (id != parsed.end() && id->is_number_integer())
    {
        ResultHandler handler;
        {
            std::lock_guard lock(pendingMutex_);
            const auto found = pending_.find(id->get<std::int64_t>());
            if (found == pending_.end())
            {
                // An id with no handler (sent without one, or already cleared) is dropped
                // silently.
                return;
            }
            // Taken out under the lock but run outside it, so the handler can Send, which takes
            // the same lock.
            handler = std::move(found->second);
            pending_.erase(found);
        }
        const auto error = parsed.find("error");
        if (error != parsed.end())
        {
            // An error object gives its "message"; any other error value goes on as its JSON text.
            handler(Json(), error->is_object() ? error->value("message", error->dump()) : error->dump());
        }
        else
        {
            handler(parsed.contains("result") ? parsed["result"] : Json::object(), {});
        }
        return;
    }
    const auto method = parsed.find("method");
    if (method == parsed.end() || !method->is_string())
    {
        EngineLog(LogLevel::Warning, "Dropped a message of the browser engine that is neither an answer nor an event");
        return;
    }
    // operator[] inserts a null params when the event has none.
    Json& params = parsed["params"];
    // Browser-level events carry no sessionId and reach onEvent_ with an empty one.
    const std::string sessionId = parsed.value("sessionId", std::string());
    onEvent_(method->get_ref<const std::string&>(), params, sessionId);
}

void host::devtools::Connection::ReadLoop()
{
    MessageReader reader(
        kMaxMessageLength,
        [this](std::string&& message) {
            // A message the back end cannot make sense of (a field of an
            // unexpected type, say) is dropped; the engine's thread goes on.
            try
            {
                Dispatch(std::move(message));
            }
            catch (const std::exception& e)
            {
                EngineLog(LogLevel::Warning, fmt::format("Dropped a message of the browser engine: {}", e.what()));
            }
        },
        [](std::size_t length) {
            EngineLog(LogLevel::Warning,
                      fmt::format("Dropped a message of the browser engine of {} bytes (the limit is {})", length,
                                  kMaxMessageLength));
        });
    std::vector<char> buffer(256 * 1024);
    for (;;)
    {
        const std::ptrdiff_t got = process_->Read(buffer.data(), buffer.size());
        // Zero or less, the end of the pipe or a failed read, ends the loop.
        if (got <= 0)
        {
            break;
        }
        reader.Feed(buffer.data(), static_cast<std::size_t>(got));
    }
    // Closed first, so Sends from here on fail instead of filing handlers that nobody clears.
    open_.store(false);
    exitCode_.store(process_->Wait(2000));
    {
        // Nothing answers the commands still waiting.
        std::lock_guard lock(pendingMutex_);
        // These handlers are destroyed without being called.
        pending_.clear();
    }
    // By now ExitCode already returns the recorded code.
    onEnd_(exitCode_.load());
}
