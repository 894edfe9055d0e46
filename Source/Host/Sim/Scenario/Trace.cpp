/*
 * Keeps one process-wide trace file behind a mutex and appends each record to it as a single JSON
 * line. Records written before Open, or after Close, are dropped. Reopening closes the previous
 * file first.
 */
#include "Host/Sim/Scenario/Trace.h"

#include <fmt/format.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace host::sim::trace
{
    namespace
    {
        std::mutex mutex;
        std::FILE* file = nullptr;
    }

    void Open(const std::filesystem::path& path)
    {
        std::lock_guard lock(mutex);
        if (file != nullptr)
        {
            std::fclose(file);
        }
        // Mode "a" appends, so reopening the same path keeps earlier lines.
        file = std::fopen(path.c_str(), "a");
        if (file == nullptr)
        {
            throw std::runtime_error("cannot open the trace file " + path.string());
        }
    }

    void Close()
    {
        std::lock_guard lock(mutex);
        if (file != nullptr)
        {
            std::fclose(file);
            file = nullptr;
        }
    }

    bool IsOpen()
    {
        std::lock_guard lock(mutex);
        return file != nullptr;
    }

    void Record(const nlohmann::ordered_json& record)
    {
        {
            // Without a trace nothing is written: not even the line is made.
            std::lock_guard lock(mutex);
            if (file == nullptr)
            {
                return;
            }
        }
        // The line is built outside the lock so that serialising does not block other threads. The
        // second check covers a Close between the two locks. Invalid UTF-8 is replaced rather than
        // thrown.
        const std::string line = record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
        std::lock_guard lock(mutex);
        if (file == nullptr)
        {
            return;
        }
        std::fwrite(line.data(), 1, line.size(), file);
        std::fflush(file);
    }

    std::string Hex(std::span<const std::uint8_t> bytes)
    {
        return fmt::format("{:02x}", fmt::join(bytes, ""));
    }
}
