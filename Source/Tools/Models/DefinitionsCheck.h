#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>

// The offline check of a definitions folder: its objects, peds and vehicles
// folders read as the game reads them, one line per definition file with the
// file's path: "ok", or the message the game logs for it.
struct DefinitionsCheckResult
{
    std::size_t files = 0;
    std::size_t failed = 0;
};

DefinitionsCheckResult CheckDefinitions(const std::filesystem::path& root, std::ostream& out);
