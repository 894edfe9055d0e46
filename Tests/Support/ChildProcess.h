#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// How a child process that was to end the process ended, and its trace (log
// lines, message boxes, the exit).
struct ChildResult
{
    std::optional<int> exitCode;
    std::optional<int> signal;
    std::vector<nlohmann::json> trace;

    std::vector<nlohmann::json> Records(const std::string& type) const
    {
        std::vector<nlohmann::json> records;
        for (const nlohmann::json& record : trace)
        {
            if (record.value("type", "") == type)
            {
                records.push_back(record);
            }
        }
        return records;
    }

    bool HasLog(const std::string& text) const
    {
        for (const nlohmann::json& record : Records("log"))
        {
            if (record.value("text", "") == text)
            {
                return true;
            }
        }
        return false;
    }

    // Where the log line is among the trace's log records, or -1.
    int IndexOfLog(const std::string& text) const
    {
        const std::vector<nlohmann::json> lines = Records("log");
        for (std::size_t i = 0; i < lines.size(); ++i)
        {
            if (lines[i].value("text", "") == text)
            {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // The Critical line that holds a crash report, or "".
    std::string Report() const
    {
        for (const nlohmann::json& record : Records("log"))
        {
            const std::string text = record.value("text", "");
            if (text.rfind("Exception 0x", 0) == 0)
            {
                return text;
            }
        }
        return "";
    }
};

// Runs `body`, which is to end the process, in a child process. A child
// that hangs (a crash path that deadlocks) is ended by an alarm, and one
// whose body returns ends with 99.
ChildResult RunInChild(const std::function<void()>& body);
