#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

// The record of a simulated run: one JSON object per line, flushed as it is
// written so that nothing is lost when the process ends abruptly.
namespace host::sim::trace
{
    void Open(const std::filesystem::path& path);
    void Close();
    bool IsOpen();

    // Keys keep the order they are written in ("type" first).
    void Record(const nlohmann::ordered_json& record);

    // Bytes as records hold them: lowercase hex, two digits each, no
    // separators ("4d5a").
    std::string Hex(std::span<const std::uint8_t> bytes);
}
