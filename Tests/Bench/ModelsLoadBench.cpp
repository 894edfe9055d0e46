// Loading custom object definitions: the objects manager's walk over 10 000
// definition files (listing, reading, parsing, converting, keeping), against
// the JSON library parsing the same files alone.
#include "Client/Private/Models/DefinitionFolder.h"
#include "Client/Private/Models/ObjectModelsManager.h"
#include "QuietLogging.h"
#include "Ratios.h"
#include "Support/TempDir.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace
{
    namespace fs = std::filesystem;

    // kFiles sets both how many files are written and the items counted per iteration in both
    // benchmarks, so their items per second compare directly.
    constexpr int kFiles = 10'000;

    // The folder is written once for both benchmarks.
    const fs::path& Folder()
    {
        // The TempDir is a function-local static, so the folder lasts until the program exits and
        // is shared by both benchmarks.
        static TempDir dir;
        // The lambda runs only on the first call, so the 10 000 files are written once. For
        // example, i = 7 gives object_00007.json with id 15007, model vlm_object_7, textures
        // vlm_set_7 and drawDistance 107.5.
        static const bool written = [] {
            for (int i = 0; i < kFiles; ++i)
            {
                // The temporary ofstream closes at the end of this statement, so each file is
                // complete before the next one is written.
                std::ofstream(dir.Path() / fmt::format("object_{:05}.json", i))
                    << fmt::format(R"({{"id": {}, "model": "vlm_object_{}", "textures": "vlm_set_{}", )"
                                   R"("drawDistance": {}.5, "flags": ["DRAW_LAST", "IS_DAMAGEABLE"]}})",
                                   15000 + i, i, i % 40, 100 + i % 200);
            }
            return true;
        }();
        (void)written;
        return dir.Path();
    }

    void BM_LoadObjectDefinitions(benchmark::State& state)
    {
        const fs::path& folder = Folder();
        // Logging is configured before the loop, so that setup is not part of the timed work.
        QuietLogging quiet;
        for (auto _ : state)
        {
            // Each iteration builds a fresh manager and tears it down again. Definitions from one
            // pass never carry into the next, and both steps are timed.
            Singleton<ObjectModelsManager>::Initialize();
            Singleton<ObjectModelsManager>::Get().LoadDirectory(folder);
            benchmark::DoNotOptimize(Singleton<ObjectModelsManager>::Get().Definitions().size());
            Singleton<ObjectModelsManager>::Terminate();
        }
        state.SetItemsProcessed(state.iterations() * kFiles);
    }

    // The same files opened and parsed, in the same order, nothing more.
    void BM_ParseObjectDefinitionFiles(benchmark::State& state)
    {
        // The folder is fetched before the loop, so whichever benchmark runs first does the file
        // writing outside its timing.
        const fs::path& folder = Folder();
        for (auto _ : state)
        {
            std::size_t parsed = 0;
            for (const fs::path& file : DefinitionFiles(folder))
            {
                std::ifstream stream(file, std::ios::binary);
                // The arguments mean no parse callback, exceptions allowed and comments not
                // ignored. Summing each object's key count keeps the parse results in use.
                parsed += nlohmann::json::parse(stream, nullptr, true, false).size();
            }
            benchmark::DoNotOptimize(parsed);
        }
        state.SetItemsProcessed(state.iterations() * kFiles);
    }

    BENCHMARK(BM_LoadObjectDefinitions)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_ParseObjectDefinitionFiles)->Unit(benchmark::kMillisecond);

    // A ratio above 1 is the manager's cost beyond parsing the same files.
    const RegisterRatio kLoadRatio("10 000 object definitions loaded / the same files parsed", "BM_LoadObjectDefinitions",
                                   "BM_ParseObjectDefinitionFiles");
}
