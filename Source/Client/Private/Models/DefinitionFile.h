#pragma once

#include "Client/Private/Models/ObjectModelDefinition.h"
#include "Client/Private/Models/PedModelDefinition.h"
#include "Client/Private/Models/VehicleModelDefinition.h"

#include "Shared/Public/Logger.h"

#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// One definition file read whole: opened, parsed as one JSON document (no
// comments) and converted. A file that fails gives the lines its failure is
// logged with, at level Error; nothing here logs, so that the models managers
// and the offline checker say the same.
template <typename Definition>
using DefinitionOrFailure = std::variant<Definition, std::vector<std::string>>;

DefinitionOrFailure<ObjectModelDefinition> ReadObjectDefinitionFile(const std::filesystem::path& path);
DefinitionOrFailure<PedModelDefinition> ReadPedDefinitionFile(const std::filesystem::path& path);
DefinitionOrFailure<VehicleModelDefinition> ReadVehicleDefinitionFile(const std::filesystem::path& path);

// What a models manager does with a file it read: keeps its definition at the
// end of `definitions` and returns it, or logs the failure and returns null.
template <typename Definition>
const Definition* KeepDefinition(DefinitionOrFailure<Definition> read,
                                 std::vector<std::unique_ptr<Definition>>& definitions)
{
    if (auto* failure = std::get_if<std::vector<std::string>>(&read))
    {
        for (const std::string& line : *failure)
        {
            LOG_ERROR("{}", line);
        }
        return nullptr;
    }
    definitions.push_back(std::make_unique<Definition>(std::get<Definition>(std::move(read))));
    return definitions.back().get();
}
