// Writes the models fuzzer's seed corpus: the example definitions, working
// and broken, and files a modder's mistakes or a hostile file could be.
//
//     velmora_fuzz_models_seeds DIR
#include "Host/Sim/Scenario/Runner.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    // Prints a usage line and exits with status 2 unless exactly one directory argument is given.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const fs::path dir = argv[1];
    fs::create_directories(dir);
    int written = 0;

    const fs::path example = host::sim::DefaultGameDir();
    // Copies every regular file under the working and the broken example definition trees. Each
    // seed is named after its parent folder and file name joined by a hyphen, e.g. objects/a.json
    // becomes objects-a.json. Reruns overwrite the earlier copies. A missing root makes the
    // iterator throw, which ends the program.
    for (const fs::path& root : {example / "VELMORA" / "models" / "definitions", example / "broken-models" / "definitions"})
    {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        {
            if (entry.is_regular_file())
            {
                fs::copy_file(entry.path(), dir / (entry.path().parent_path().filename().string() + "-" +
                                                   entry.path().filename().string()),
                              fs::copy_options::overwrite_existing);
                ++written;
            }
        }
    }

    // Hand-made seeds push the readers' limits. They cover 5000 nested brackets, 20000 flags, a
    // model name of 1 << 20 characters, a key repeated with another type, a JSON comment, and raw
    // bytes with an embedded null, which is why that one is built with an explicit length of 7.
    const std::vector<std::pair<std::string, std::string>> made = {
        {"deep-nesting", std::string(5000, '[') + std::string(5000, ']')},
        {"many-flags", "{\"id\": 1, \"model\": \"m\", \"textures\": \"t\", \"drawDistance\": 1, \"flags\": [" +
                           [] {
                               std::string flags;
                               for (int i = 0; i < 20000; ++i)
                               {
                                   // The comma goes only before entries after the first, so the
                                   // array stays well-formed JSON.
                                   flags += (i ? ",\"IS_ROAD\"" : "\"IS_ROAD\"");
                               }
                               return flags;
                           }() +
                           "]}"},
        {"long-name", "{\"id\": 1, \"model\": \"" + std::string(1 << 20, 'm') +
                          "\", \"textures\": \"t\", \"drawDistance\": 1}"},
        {"invalid-utf8", "{\"id\": 1, \"model\": \"\xC3\x28\xFF\", \"textures\": \"t\", \"drawDistance\": 1}"},
        {"duplicate-keys", "{\"id\": 1, \"id\": \"two\", \"model\": \"m\", \"textures\": \"t\", \"drawDistance\": 1}"},
        {"not-json", std::string("\x00\x01\x02PK\x03\x04", 7)},
        {"comment", "{\"id\": 1 /* no */, \"model\": \"m\"}"},
    };
    for (const auto& [name, content] : made)
    {
        // Writes in binary mode, so the null and raw bytes reach the file unchanged.
        std::ofstream(dir / name, std::ios::binary) << content;
        ++written;
    }
    // The count covers both the copied example files and the hand-made seeds.
    std::printf("%d seeds in %s\n", written, dir.string().c_str());
    return 0;
}
