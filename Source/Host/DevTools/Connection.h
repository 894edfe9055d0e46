#pragma once

#include "Host/DevTools/PipeProcess.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace host::devtools
{
    using Json = nlohmann::json;

    // One DevTools connection on a pipe: commands go out with ids, answers
    // come back to the command's handler, events to the event handler. One
    // thread of its own reads the pipe and runs every handler, in the order
    // the messages came. A message that is not JSON, or too long, is dropped
    // with a log line.
    class Connection
    {
    public:
        // `result` is the answer's result, or null with `error` set to the
        // engine's error text.
        using ResultHandler = std::function<void(const Json& result, const std::string& error)>;
        using EventHandler = std::function<void(std::string_view method, Json& params, const std::string& sessionId)>;
        // The pipe ended: the engine is gone, with this exit code (-1 when it
        // is not known).
        using EndHandler = std::function<void(std::int32_t exitCode)>;

        Connection(std::unique_ptr<PipeProcess> process, EventHandler onEvent, EndHandler onEnd);
        ~Connection();

        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;

        void Start();

        // Sends a command; false when the engine no longer reads. Any thread.
        bool Send(std::string_view method, Json params, const std::string& sessionId = {},
                  ResultHandler onResult = {});

        bool IsOpen() const noexcept
        {
            return open_.load();
        }

        // The engine process's exit code once it ended, -1 before.
        std::int32_t ExitCode() const noexcept
        {
            return exitCode_.load();
        }

        // Ends the engine's process at once, as if it had died.
        void Kill();
        // Ends the engine's process and waits until the reader has delivered
        // what it had read; the handlers may still use the connection
        // meanwhile (sends fail). Called again, it does nothing.
        void Stop();

        // Handles one message as if the pipe had brought it. For tests.
        void Dispatch(std::string&& message);

    private:
        void ReadLoop();

        std::unique_ptr<PipeProcess> process_;
        EventHandler onEvent_;
        EndHandler onEnd_;
        std::mutex writeMutex_;
        std::mutex pendingMutex_;
        std::map<std::int64_t, ResultHandler> pending_;
        std::int64_t nextId_ = 1;
        std::atomic<bool> open_{true};
        std::atomic<std::int32_t> exitCode_{-1};
        std::thread reader_;
        // Stop has run (the owner's thread only).
        bool stopped_ = false;
    };
}
