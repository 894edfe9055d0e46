#pragma once

#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/FakeModelStores.h"
#include "Host/Sim/World/FakeHandling.h"
#include "Host/Sim/World/FakeModels.h"
#include "Support/LogCapture.h"

#include <string>
#include <vector>

// The simulated game under the models managers' unit tests, placed once per
// test program: a hook keeps the function it was first installed over. The
// archive registration and the level reader are recorders; the rest is the
// simulated game's, its handling included.
struct SimulatedModelsGame
{
    struct Image
    {
        std::string path;
        bool notPlayer;
        bool operator==(const Image&) const = default;
    };

    std::vector<Image> images;
    std::vector<std::string> levelFiles;
    // How many lines the log had when the level reader ran.
    std::vector<std::size_t> logLinesAtRead;
    const LogCapture* log = nullptr;

    static SimulatedModelsGame& Get()
    {
        static SimulatedModelsGame* game = [] {
            auto* placed = new SimulatedModelsGame;
            host::sim::MapGameMemory();
            host::sim::FakeModelStores::Instance().Install();
            host::sim::FakeModels::Instance().Install();
            host::sim::FakeHandling::Instance().Install();
            // Where the game's first level file brings them.
            host::sim::FakeModels::Instance().AddGameModels();
            host::sim::DefineFunction(game::functions::kAddImageToList, [placed](GameAddress path, bool notPlayer) {
                placed->images.push_back({host::memory::ReadText(path), notPlayer});
                return static_cast<std::uint32_t>(placed->images.size() + 6);
            });
            host::sim::DefineFunction(game::functions::kLoadLevelFile, [placed](GameAddress path) {
                placed->levelFiles.push_back(host::memory::ReadText(path));
                placed->logLinesAtRead.push_back(placed->log != nullptr ? placed->log->Messages().size() : 0);
            });
            return placed;
        }();
        return *game;
    }
};
