/*
 * Runs the game's three definition readers over the objects, peds and vehicles folders in that
 * order, and writes one line per file to the given stream while counting files and failures. Each
 * Kind pairs a folder name with a lambda that reads one file and reduces the result to an optional
 * message through Message. A folder that cannot be listed is reported once, counts as one failure,
 * and adds nothing to the file count.
 */
#include "Tools/Models/DefinitionsCheck.h"

#include "Client/Private/Models/DefinitionFile.h"
#include "Client/Private/Models/DefinitionFolder.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
    // The failure's message without the line that only names the file.
    template <typename Definition>
    std::optional<std::string> Message(const DefinitionOrFailure<Definition>& read)
    {
        if (const auto* failure = std::get_if<std::vector<std::string>>(&read))
        {
            // A failure is a list of lines, and only its last line is kept as the message.
            return failure->back();
        }
        // A definition that was read gives no message, which CheckDefinitions prints as "ok".
        return std::nullopt;
    }

    struct Kind
    {
        const char* folder;
        std::function<std::optional<std::string>(const std::filesystem::path&)> check;
    };
}

DefinitionsCheckResult CheckDefinitions(const std::filesystem::path& root, std::ostream& out)
{
    // The order the game reads them in.
    const Kind kinds[] = {
        {"objects", [](const std::filesystem::path& file) { return Message(ReadObjectDefinitionFile(file)); }},
        {"peds", [](const std::filesystem::path& file) { return Message(ReadPedDefinitionFile(file)); }},
        {"vehicles", [](const std::filesystem::path& file) { return Message(ReadVehicleDefinitionFile(file)); }},
    };
    DefinitionsCheckResult result;
    for (const Kind& kind : kinds)
    {
        const std::filesystem::path folder = root / kind.folder;
        std::vector<std::filesystem::path> files;
        try
        {
            files = DefinitionFiles(folder);
        }
        catch (const std::filesystem::filesystem_error& e)
        {
            // The game stops its start-up on a folder it cannot list.
            out << DefinitionPathText(folder) << ": the folder cannot be read: " << e.what() << '\n';
            // An unlistable folder adds to the failures but not to the files, so the program still
            // exits with 1 while the file count stays the number of files actually read.
            ++result.failed;
            continue;
        }
        for (const std::filesystem::path& file : files)
        {
            ++result.files;
            const std::optional<std::string> message = kind.check(file);
            out << DefinitionPathText(file) << ": " << message.value_or("ok") << '\n';
            // Example: two good files and one bad file in a folder give files 3 and failed 1.
            result.failed += message ? 1 : 0;
        }
    }
    return result;
}
