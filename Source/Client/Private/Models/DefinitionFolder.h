#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The definition files of a folder: its regular files (not its subfolders)
// whose names do not begin with "_", in file-name order. A folder that cannot
// be listed, or an entry whose status cannot be read, raises the file
// system's error.
std::vector<std::filesystem::path> DefinitionFiles(const std::filesystem::path& folder);

// The walk each models manager makes over its folder of definition files:
// "Loading custom <kind> models", then every definition file handed to
// `loadFile`, then "Loaded N custom <kind> models" with the number of
// definitions the manager holds (`held`). Any extension is read.
void LoadDefinitionFolder(const std::filesystem::path& folder, std::string_view kind,
                          const std::function<void(const std::filesystem::path&)>& loadFile,
                          const std::function<std::size_t()>& held);

// A definition file's path as the log writes it: UTF-8.
std::string DefinitionPathText(const std::filesystem::path& path);
