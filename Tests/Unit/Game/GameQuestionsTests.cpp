/*
 * Checks the SAMP and SA state queries against values written into simulated game memory.
 * SampObjects lays out the globals and objects of one samp build, and SetModule tells SAMP which
 * base and build to resolve against. Set writes the pointers and flags each case needs. The
 * destructor resets the module to (0, -1) before freeing, so later tests see no build. The SA test
 * writes the game's own globals directly and restores the one record it replaces.
 */
#include "Client/Private/Game/SA/SA.h"
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Public/SampDescriptors.h"
#include "Host/Sim/World/AddressSpace.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
    // A samp.dll image's globals and the objects they point at, laid out in
    // the simulated process's memory for one build.
    class SampObjects
    {
    public:
        explicit SampObjects(int build)
        {
            // Allocates regions for the image and the two objects; the queries care only about
            // their addresses and what is written into them.
            host::sim::MapGameMemory();
            base_ = host::memory::Allocate(kImageSize, host::memory::kReadWrite);
            cmdWindow_ = host::memory::Allocate(0x2000, host::memory::kReadWrite);
            dialog_ = host::memory::Allocate(host::memory::kPageSize, host::memory::kReadWrite);
            // The test's own Module resolves the same addresses SAMP uses after SetModule, so Set
            // writes exactly where the queries read.
            module_ = samp::Module{base_, build};
            SAMP::SetModule(base_, build);
        }

        ~SampObjects()
        {
            SAMP::SetModule(0, -1);
            host::memory::Free(dialog_);
            host::memory::Free(cmdWindow_);
            host::memory::Free(base_);
        }

        void Set(bool cmdWindowExists, bool inputOpen, bool dialogExists, bool dialogOpen) const
        {
            // A missing object is written as a null pointer in its global; the flags below still
            // go into the allocated object, which the query cannot reach while the global is null.
            samp::globals::kCmdWindow.Resolve(module_).Write(cmdWindowExists ? cmdWindow_ : 0);
            samp::globals::kDialog.Resolve(module_).Write(dialogExists ? dialog_ : 0);
            samp::members::kCmdWindowInputOpen.Resolve(module_).Write(cmdWindow_, inputOpen ? 1 : 0);
            samp::members::kDialogActive.Resolve(module_).Write(dialog_, dialogOpen ? 1 : 0);
        }

    private:
        // Enough for the globals of both builds.
        static constexpr std::uint32_t kImageSize = 0x270000;

        GameAddress base_ = 0;
        GameAddress cmdWindow_ = 0;
        GameAddress dialog_ = 0;
        samp::Module module_;
    };

    TEST(SAMPQuestions, ChatInputAndDialogFollowSampsObjectsInBothBuilds)
    {
        struct Case
        {
            const char* name;
            bool cmdWindow, inputOpen, dialog, dialogOpen;
            bool expectInput, expectDialog, expectEither;
        };
        // When an object is absent, its own question answers false but the combined question
        // answers true, as the last two cases show.
        const Case cases[] = {
            {"nothing open", true, false, true, false, false, false, false},
            {"chat input open", true, true, true, false, true, false, true},
            {"dialog shown", true, false, true, true, false, true, true},
            {"both", true, true, true, true, true, true, true},
            // Before SA:MP has created its objects the keyboard stays SA:MP's.
            {"no command window", false, true, true, false, false, false, true},
            {"no dialog object", true, false, false, true, false, false, true},
        };
        // Each build gets fresh objects, and every case is checked against both layouts.
        for (const int build : {0, 1})
        {
            const SampObjects objects(build);
            for (const Case& c : cases)
            {
                objects.Set(c.cmdWindow, c.inputOpen, c.dialog, c.dialogOpen);
                EXPECT_EQ(SAMP::IsChatInputOpen(), c.expectInput) << c.name << ", build " << build;
                EXPECT_EQ(SAMP::IsDialogOpen(), c.expectDialog) << c.name << ", build " << build;
                EXPECT_EQ(SAMP::IsChatInputOrDialogOpen(), c.expectEither) << c.name << ", build " << build;
            }
        }
    }

    TEST(SAMPQuestions, NothingIsResolvedBeforeTheBuildIsKnown)
    {
        SAMP::SetModule(0, -1);
        // With build -1 even fetching the module throws, and so does every question that needs it.
        EXPECT_THROW(SAMP::Module(), std::runtime_error);
        EXPECT_THROW(SAMP::IsChatInputOrDialogOpen(), std::runtime_error);
    }

    TEST(SAQuestions, MenuStateAndMainWindowComeFromTheGamesMemory)
    {
        host::sim::MapGameMemory();
        // Saved so the record can be put back at the end; the menu flag and game state written
        // below are not restored.
        const game::RsGlobal saved = game::data::kRsGlobal.Read();

        game::members::kMenuManagerMenuActive.Write(game::objects::kMenuManager, 1);
        EXPECT_TRUE(SA::IsMenuOpen());
        game::members::kMenuManagerMenuActive.Write(game::objects::kMenuManager, 0);
        EXPECT_FALSE(SA::IsMenuOpen());

        game::data::kGameState.Write(game::data::kGameStatePlaying);
        EXPECT_TRUE(SA::IsPlaying());
        // A state other than kGameStatePlaying makes IsPlaying false.
        game::data::kGameState.Write(8);
        EXPECT_FALSE(SA::IsPlaying());

        game::RsGlobal skeleton = saved;
        // A null platform pointer makes MainWindow answer 0 instead of reading through it.
        skeleton.platform = 0;
        game::data::kRsGlobal.Write(skeleton);
        EXPECT_EQ(SA::MainWindow(), 0u);

        const GameAddress platform = host::memory::Allocate(host::memory::kPageSize, host::memory::kReadWrite);
        game::PsGlobal record{};
        // MainWindow follows platform to this record and returns its window field unchanged.
        record.window = 0x000B0010;
        host::memory::Write(platform, record);
        skeleton.platform = platform;
        game::data::kRsGlobal.Write(skeleton);
        EXPECT_EQ(SA::MainWindow(), 0x000B0010u);

        game::data::kRsGlobal.Write(saved);
        host::memory::Free(platform);
    }
}
