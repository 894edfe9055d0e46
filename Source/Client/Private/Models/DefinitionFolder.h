#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// The walk each models manager makes over its folder of definition files:
// "Loading custom <kind> models", then every regular file of the folder (not
// its subfolders) whose name does not begin with "_" handed to `loadFile`, in
// file-name order, then "Loaded N custom <kind> models" with the number of
// definitions the manager holds (`held`). Any extension is read. A folder
// that cannot be listed, or an entry whose status cannot be read, raises the
// file system's error.
void LoadDefinitionFolder(const std::filesystem::path& folder, std::string_view kind,
                          const std::function<void(const std::filesystem::path&)>& loadFile,
                          const std::function<std::size_t()>& held);

// A definition file's path as the log writes it: UTF-8.
std::string DefinitionPathText(const std::filesystem::path& path);
