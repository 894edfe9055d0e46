/*
 * Writes each fuzz input to one temp file per process, then reads that file with the object, ped
 * and vehicle definition readers in turn. A reader may fail, but its failure must be exactly two
 * lines, the first carrying the fixed prefix. Any other failure shape aborts.
 */
#include "ModelsFeed.h"

#include "Client/Private/Models/DefinitionFile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace models_fuzz
{
    namespace
    {
        const std::filesystem::path& InputFile()
        {
            // The process id in the name keeps parallel fuzzer processes from overwriting each
            // other's input.
            static const std::filesystem::path file =
                std::filesystem::temp_directory_path() / ("velmora-models-fuzz-" + std::to_string(::getpid()) + ".json");
            return file;
        }

        template <typename Definition>
        void Check(const DefinitionOrFailure<Definition>& read, const char* kind)
        {
            const auto* failure = std::get_if<std::vector<std::string>>(&read);
            if (failure != nullptr && (failure->size() != 2 || !failure->front().starts_with("Failed to load custom ")))
            {
                std::fprintf(stderr, "the %s reader failed without its two log lines\n", kind);
                std::abort();
            }
        }
    }

    void FeedDefinitionFile(std::span<const std::uint8_t> input)
    {
        {
            // The stream closes at the end of this block, so every byte is on disk before the
            // readers open the file.
            std::ofstream out(InputFile(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
        }
        Check(ReadObjectDefinitionFile(InputFile()), "object");
        Check(ReadPedDefinitionFile(InputFile()), "ped");
        Check(ReadVehicleDefinitionFile(InputFile()), "vehicle");
    }
}
