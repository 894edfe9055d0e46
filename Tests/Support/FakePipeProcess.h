#pragma once

#include "Host/DevTools/PipeProcess.h"

#include <nlohmann/json.hpp>

#include <vector>

// A program on a pipe that keeps every message written to it (one JSON
// message a write, ended by its NUL) and whose output ends at once.
class FakePipeProcess final : public host::devtools::PipeProcess
{
public:
    explicit FakePipeProcess(std::vector<nlohmann::json>& written) : written_(written) {}

    bool Write(std::string_view bytes) override
    {
        if (bytes.empty() || bytes.back() != '\0')
        {
            return false;
        }
        written_.push_back(nlohmann::json::parse(bytes.substr(0, bytes.size() - 1)));
        return true;
    }
    std::ptrdiff_t Read(char*, std::size_t) override
    {
        return 0;
    }
    void CloseInput() override {}
    void Terminate() override {}
    void End() override {}
    std::int32_t Wait(std::uint32_t) override
    {
        return 0;
    }
    std::int64_t Id() const override
    {
        return 1;
    }

private:
    std::vector<nlohmann::json>& written_;
};
