#pragma once

#include "Host/DevTools/PipeProcess.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

// A program on a pipe that keeps every message written to it (one JSON
// message a write, ended by its NUL) and whose output is `output`, then its
// end.
class FakePipeProcess final : public host::devtools::PipeProcess
{
public:
    explicit FakePipeProcess(std::vector<nlohmann::json>& written, std::string output = {})
        : written_(written), output_(std::move(output))
    {
    }

    bool Write(std::string_view bytes) override
    {
        if (bytes.empty() || bytes.back() != '\0')
        {
            return false;
        }
        written_.push_back(nlohmann::json::parse(bytes.substr(0, bytes.size() - 1)));
        return true;
    }
    std::ptrdiff_t Read(char* buffer, std::size_t size) override
    {
        const std::size_t count = std::min(size, output_.size());
        std::copy_n(output_.begin(), count, buffer);
        output_.erase(0, count);
        return static_cast<std::ptrdiff_t>(count);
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
    std::string output_;
};
