/*
 * Reads one object, ped or vehicle definition file and catches what goes wrong. It returns either
 * the definition or two lines: a header with the quoted UTF-8 path, and the exception's text.
 * Parsing is the same for all three kinds; each kind then hands the document to its own converter.
 */
#include "Client/Private/Models/DefinitionFile.h"

#include "Client/Private/JSON/FieldReader.h"
#include "Client/Private/Models/DefinitionFolder.h"

#include <fmt/format.h>

#include <fstream>

namespace
{
    nlohmann::json ParseFile(const std::filesystem::path& path)
    {
        std::ifstream stream(path, std::ios::binary);
        // No parser callback, exceptions on and comments not allowed, so a syntax error throws
        // here and reaches the caller's handler.
        return nlohmann::json::parse(stream, nullptr, true, false);
    }

    std::vector<std::string> Failure(std::string_view header, const std::filesystem::path& path,
                                     std::string detail)
    {
        // {:?} writes the path quoted and escaped, after the header and a space.
        return {fmt::format("{} {:?}", header, DefinitionPathText(path)), std::move(detail)};
    }
}

DefinitionOrFailure<ObjectModelDefinition> ReadObjectDefinitionFile(const std::filesystem::path& path)
{
    try
    {
        return ReadObjectModelDefinition(ParseFile(path));
    }
    catch (const std::exception& e)
    {
        return Failure("Failed to load custom obj model definition from", path,
                       fmt::format("Got an exception: {}", e.what()));
    }
}

DefinitionOrFailure<PedModelDefinition> ReadPedDefinitionFile(const std::filesystem::path& path)
{
    constexpr std::string_view kHeader = "Failed to load custom ped model definition from";
    try
    {
        const nlohmann::json document = ParseFile(path);
        // Only conversion errors reach the inner handler and get "Parsing error:"; a JSON syntax
        // error from ParseFile gets "Got an exception:".
        try
        {
            return ReadPedModelDefinition(document);
        }
        catch (const JSON::DeserializationFail& fail)
        {
            return Failure(kHeader, path, fmt::format("Parsing error: {}", fail.what()));
        }
    }
    catch (const std::exception& e)
    {
        return Failure(kHeader, path, fmt::format("Got an exception: {}", e.what()));
    }
}

DefinitionOrFailure<VehicleModelDefinition> ReadVehicleDefinitionFile(const std::filesystem::path& path)
{
    constexpr std::string_view kHeader = "Failed to load custom vehicle definition from";
    try
    {
        return ReadVehicleModelDefinition(ParseFile(path));
    }
    catch (const std::exception& e)
    {
        return Failure(kHeader, path, fmt::format("Got an exception: {}", e.what()));
    }
    catch (...)
    {
        return Failure(kHeader, path, "Got an unknown exception");
    }
}
