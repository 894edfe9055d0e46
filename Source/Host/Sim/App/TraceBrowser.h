#pragma once

#include "Client/Private/CEF/IBrowser.h"

#include <string>

namespace host::sim
{
    // A page that records every call the system runs in it in the trace.
    class TraceBrowser : public IBrowser
    {
    public:
        explicit TraceBrowser(std::string name) : name_(std::move(name)) {}

        void ExecuteJavaScript(const std::string& code) override;
        std::string_view Name() const override
        {
            return name_;
        }

    private:
        std::string name_;
    };
}
