#pragma once

#include "Client/Private/CEF/IBrowser.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

// A browser that keeps every script it is asked to run, in order.
class RecordingBrowser : public IBrowser
{
public:
    explicit RecordingBrowser(std::string name = "UI/Main") : name_(std::move(name)) {}

    void ExecuteJavaScript(const std::string& code) override
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(code);
    }

    std::string_view Name() const override
    {
        return name_;
    }

    std::vector<std::string> Calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // The scripts run since the last call, which are forgotten.
    std::vector<std::string> TakeCalls()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(calls_, {});
    }

private:
    std::string name_;
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};
