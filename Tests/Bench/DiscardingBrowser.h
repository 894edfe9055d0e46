#pragma once

#include "Client/Private/CEF/IBrowser.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

// A main page that takes every call and does nothing with it.
class DiscardingBrowser : public IBrowser
{
public:
    void ExecuteJavaScript(const std::string& code) override
    {
        benchmark::DoNotOptimize(code.data());
    }

    std::string_view Name() const override
    {
        return "UI/Main";
    }
};
