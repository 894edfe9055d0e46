#pragma once

#include "Client/Private/Models/ObjectModelDefinition.h"
#include "Shared/Public/Singleton.h"

#include <filesystem>
#include <memory>
#include <vector>

// Custom objects: read from their folder of definition files, then handed to
// the game as lines of its own object sections.
class ObjectModelsManager
{
    friend class Singleton<ObjectModelsManager>;

public:
    void LoadDirectory(const std::filesystem::path& folder);
    // One definition file; a file that cannot be read or converted is
    // logged and adds nothing.
    void LoadFile(const std::filesystem::path& path);
    void RegisterModels();

    const std::vector<std::unique_ptr<ObjectModelDefinition>>& Definitions() const noexcept
    {
        return definitions_;
    }

private:
    ObjectModelsManager() = default;
    void Initialize() {}
    // The definitions live until the manager ends.
    void Terminate()
    {
        definitions_.clear();
    }

    std::vector<std::unique_ptr<ObjectModelDefinition>> definitions_;
};
