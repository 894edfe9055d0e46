#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>

// The record of a simulated run: one JSON object per line, flushed as it is
// written so that nothing is lost when the process ends abruptly.
namespace host::sim::trace
{
    void Open(const std::filesystem::path& path);
    void Close();
    bool IsOpen();

    // Keys keep the order they are written in ("type" first).
    void Record(const nlohmann::ordered_json& record);
}
