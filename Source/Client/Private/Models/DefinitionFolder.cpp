/*
 * Lists a folder's definition files in a fixed order, and drives a loader over them with a log
 * line before and after. The count logged comes from the caller, not from the list.
 */
#include "Client/Private/Models/DefinitionFolder.h"

#include "Shared/Public/Logger.h"

#include <algorithm>
#include <vector>

std::vector<std::filesystem::path> DefinitionFiles(const std::filesystem::path& folder)
{
    // Sorted by name, so that the log and the order of registration are the
    // same on every machine.
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
    {
        // status() follows symbolic links, so a link to a regular file is kept and a link to a
        // folder is skipped; an error while reading the status throws.
        if (entry.status().type() != std::filesystem::file_type::regular)
        {
            continue;
        }
        const std::filesystem::path name = entry.path().filename();
        // Compared in the platform's native path encoding, so "_old.json" is skipped.
        if (name.native().starts_with(std::filesystem::path("_").native()))
        {
            // Switched off without being deleted.
            continue;
        }
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end(),
              [](const std::filesystem::path& a, const std::filesystem::path& b) { return a.filename() < b.filename(); });
    return files;
}

void LoadDefinitionFolder(const std::filesystem::path& folder, std::string_view kind,
                          const std::function<void(const std::filesystem::path&)>& loadFile,
                          const std::function<std::size_t()>& held)
{
    LOG_TRACE("Loading custom {} models", kind);
    for (const std::filesystem::path& file : DefinitionFiles(folder))
    {
        loadFile(file);
    }
    // held() is asked after the walk, so N counts the definitions kept, not the files tried: three
    // files with one failing give 2.
    LOG_INFO("Loaded {} custom {} models", held(), kind);
}

std::string DefinitionPathText(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    // The bytes of u8string are copied unchanged into a std::string.
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}
