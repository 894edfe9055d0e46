#pragma once

#include <filesystem>

// The browser engine's folder: the game folder (where the game's executable
// is), then "VELMORA", "bin", "CEF".
std::filesystem::path EngineFolder();
