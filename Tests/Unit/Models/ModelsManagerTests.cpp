/*
 * Drives the models manager through a simulated game whose hooked functions record their calls. It
 * checks the image-list and level-file hooks, the order of registration, and definition loading.
 * The fixture resets the shared simulated game, points its log at a capture, and initializes the
 * manager singleton. The destructor terminates the manager, so each test starts with a fresh one.
 * Tests call the game's functions through their descriptors, with strings placed in game memory by
 * GameText, and inspect the recorded calls and log lines.
 */
#include "Client/Private/Models/ModelsManager.h"

#include "Client/Private/Models/ObjectModelsManager.h"
#include "Client/Private/Models/PedModelsManager.h"
#include "Client/Private/Models/VehicleModelsManager.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Unit/Models/SimulatedModelsGame.h"
#include "Shared/Public/GameText.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    namespace fs = std::filesystem;
    using game::functions::kAddImageToList;
    using game::functions::kLoadLevelFile;
    using Image = SimulatedModelsGame::Image;

    class ModelsManagerTest : public ::testing::Test
    {
    protected:
        // game_ is a shared instance; its recorded lists are bound by reference and then cleared.
        // Members are built in declaration order with log_ first, so the capture exists before
        // game_.log points at it and still exists when the destructor body runs Terminate.
        ModelsManagerTest() : game_(SimulatedModelsGame::Get()), images_(game_.images), levelFiles_(game_.levelFiles),
                              logLinesAtRead_(game_.logLinesAtRead)
        {
            game_.images.clear();
            game_.levelFiles.clear();
            game_.logLinesAtRead.clear();
            game_.log = &log_;
            Singleton<ModelsManager>::Initialize();
        }
        ~ModelsManagerTest() override
        {
            Singleton<ModelsManager>::Terminate();
            // The log pointer is reset because log_ is destroyed after this body, and the shared
            // game outlives the fixture.
            game_.log = nullptr;
        }

        // Vehicles register first, so their line marks that registration ran.
        bool Registered() const
        {
            const std::vector<std::string> messages = log_.Messages();
            return std::find(messages.begin(), messages.end(), "Registering vehicle models") != messages.end();
        }

        LogCapture log_;
        SimulatedModelsGame& game_;
        std::vector<Image>& images_;
        std::vector<std::string>& levelFiles_;
        std::vector<std::size_t>& logLinesAtRead_;
    };

    TEST_F(ModelsManagerTest, TheCustomArchiveFollowsTheInteriorArchiveWhateverItsLetterCase)
    {
        // The custom archive is appended, flagged true, right after the interior archive. The name
        // is matched in any letter case and the flag passed for the interior archive does not
        // matter. Any other archive, or a longer extension, passes through alone.
        const struct
        {
            const char* path;
            bool notPlayer;
            std::vector<Image> calls;
            const char* logLine;
        } cases[] = {
            {"MODELS\\GTA_INT.IMG", true, {{"MODELS\\GTA_INT.IMG", true}, {"VELMORA\\MODELS\\VELMORA.IMG", true}},
             R"(CStreaming::AddImageToList("MODELS\\GTA_INT.IMG", true))"},
            {"models\\gta_int.img", true, {{"models\\gta_int.img", true}, {"VELMORA\\MODELS\\VELMORA.IMG", true}},
             R"(CStreaming::AddImageToList("models\\gta_int.img", true))"},
            {"MODELS\\GTA_INT.IMG", false, {{"MODELS\\GTA_INT.IMG", false}, {"VELMORA\\MODELS\\VELMORA.IMG", true}},
             R"(CStreaming::AddImageToList("MODELS\\GTA_INT.IMG", false))"},
            {"MODELS\\GTA3.IMG", true, {{"MODELS\\GTA3.IMG", true}}, R"(CStreaming::AddImageToList("MODELS\\GTA3.IMG", true))"},
            {"MODELS\\GTA_INT.IMG.BAK", true, {{"MODELS\\GTA_INT.IMG.BAK", true}},
             R"(CStreaming::AddImageToList("MODELS\\GTA_INT.IMG.BAK", true))"},
            {"MODELS\\PLAYER.IMG", false, {{"MODELS\\PLAYER.IMG", false}},
             R"(CStreaming::AddImageToList("MODELS\\PLAYER.IMG", false))"},
        };
        for (const auto& c : cases)
        {
            images_.clear();
            log_.Clear();
            const std::uint32_t index = kAddImageToList.Call(GameText(c.path).Address(), c.notPlayer);
            EXPECT_EQ(images_, c.calls) << c.path;
            // The game's own archive keeps the index the game gave it.
            EXPECT_EQ(index, 7u) << c.path;
            const std::vector<std::string> messages = log_.Messages();
            ASSERT_FALSE(messages.empty());
            // The first log line records the call exactly as the game received it.
            EXPECT_EQ(messages.front(), c.logLine);
        }
    }

    TEST_F(ModelsManagerTest, RegistrationRunsAfterTheGameHasReadTheDefaultLevelFileOnly)
    {
        // Only DATA\DEFAULT.DAT in any letter case triggers registration. Another file, an added
        // character in the extension, or the name without its folder does not.
        const struct
        {
            const char* path;
            bool registers;
        } cases[] = {
            {"DATA\\DEFAULT.DAT", true},
            {"data\\Default.dat", true},
            {"DATA\\GTA.DAT", false},
            {"DATA\\DEFAULT.DAT2", false},
            {"DEFAULT.DAT", false},
        };
        for (const auto& c : cases)
        {
            log_.Clear();
            levelFiles_.clear();
            logLinesAtRead_.clear();
            kLoadLevelFile.Call(GameText(c.path).Address());
            ASSERT_EQ(levelFiles_, std::vector<std::string>{c.path});
            EXPECT_EQ(Registered(), c.registers) << c.path;
            // The game's reader had finished before anything was registered.
            EXPECT_EQ(logLinesAtRead_.front(), 0u) << c.path;
        }
    }

    TEST_F(ModelsManagerTest, RegistrationGoesVehiclesObjectsPeds)
    {
        kLoadLevelFile.Call(GameText("DATA\\DEFAULT.DAT").Address());
        std::vector<std::string> registering;
        for (const std::string& message : log_.Messages())
        {
            if (message.starts_with("Registering"))
            {
                registering.push_back(message);
            }
        }
        EXPECT_EQ(registering, (std::vector<std::string>{"Registering vehicle models", "Registering object models",
                                                         "Registering ped models"}));
    }

    TEST_F(ModelsManagerTest, DefinitionsAreReadObjectsPedsVehiclesAndAMissingFolderEndsTheReading)
    {
        // a.json is read, _off.json is switched off, and nested/b.json sits in a subfolder that is
        // not walked, which leaves one object. peds exists but is empty.
        TempDir root;
        fs::create_directories(root.Path() / "objects" / "nested");
        std::ofstream(root.Path() / "objects" / "a.json")
            << R"({"id": 15001, "model": "m", "textures": "t", "drawDistance": 1})";
        std::ofstream(root.Path() / "objects" / "_off.json")
            << R"({"id": 15002, "model": "m", "textures": "t", "drawDistance": 1})";
        std::ofstream(root.Path() / "objects" / "nested" / "b.json")
            << R"({"id": 15003, "model": "m", "textures": "t", "drawDistance": 1})";
        fs::create_directories(root.Path() / "peds");

        ModelsManager& manager = Singleton<ModelsManager>::Get();
        // No vehicles folder: the file system's error ends the reading after
        // the two folders before it.
        EXPECT_THROW(manager.LoadDefinitions(root.Path()), fs::filesystem_error);
        EXPECT_EQ(Singleton<ObjectModelsManager>::Get().Definitions().size(), 1u);
        const std::vector<std::string> messages = log_.Messages();
        // The last five lines show the vehicle folder's Loading line before the throw, with no
        // Loaded line for it.
        const std::vector<std::string> walk(messages.end() - 5, messages.end());
        EXPECT_EQ(walk, (std::vector<std::string>{"Loading custom object models", "Loaded 1 custom object models",
                                                  "Loading custom ped models", "Loaded 0 custom ped models",
                                                  "Loading custom vehicle models"}));

        // Read again, the count is of every definition held.
        fs::create_directories(root.Path() / "vehicles");
        log_.Clear();
        // a.json is read a second time. messages[0] is the object Loading line, so [1] carries the
        // object count.
        manager.LoadDefinitions(root.Path());
        EXPECT_EQ(log_.Messages()[1], "Loaded 2 custom object models");
    }

    TEST_F(ModelsManagerTest, AfterTerminateTheGamesCallsPassStraightThrough)
    {
        // Terminating the manager also terminates the vehicle and ped managers.
        Singleton<ModelsManager>::Terminate();
        EXPECT_FALSE(Singleton<VehicleModelsManager>::IsInitialized());
        EXPECT_FALSE(Singleton<PedModelsManager>::IsInitialized());
        kAddImageToList.Call(GameText("MODELS\\GTA_INT.IMG").Address(), true);
        // Only the game's own archive is recorded, without the custom one after it.
        EXPECT_EQ(images_, (std::vector<Image>{{"MODELS\\GTA_INT.IMG", true}}));
        log_.Clear();
        kLoadLevelFile.Call(GameText("DATA\\DEFAULT.DAT").Address());
        EXPECT_FALSE(Registered());
        // Initialized again so that the fixture's destructor, which calls Terminate, finds a
        // manager to end.
        Singleton<ModelsManager>::Initialize();
    }
}
