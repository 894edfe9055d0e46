#include "Support/SimRun.h"

#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Public/SystemFunction.h"
#include "Host/Sim/App/ClientGlue.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Shared/Public/MemoryPatch.h"

#include <gtest/gtest.h>

namespace
{
    using nlohmann::json;

    // Read by the simulated process, which is forked after it is set.
    bool replacementFails = false;

    // What the window patch puts at the game's window creation call: the same
    // twelve arguments as CreateWindowExA, which it calls.
    GameAddress VLM_STDCALL CreateWindowReplacement(std::uint32_t exStyle, GameAddress className, GameAddress title,
                                                    std::uint32_t style, std::int32_t x, std::int32_t y,
                                                    std::int32_t width, std::int32_t height, GameAddress parent,
                                                    GameAddress menu, GameAddress instance, GameAddress parameter)
    {
        host::sim::trace::Record({{"type", "replacement_called"},
                                  {"class", host::memory::ReadText(className)},
                                  {"width", width},
                                  {"instance", instance}});
        if (replacementFails)
        {
            return 0;
        }
        const auto createWindow = winapi::kCreateWindowExA.Resolve();
        return createWindow->Call(exStyle, className, title, style, x, y, width, height, parent, menu, instance,
                                  parameter);
    }

    // The system as it is, with a replacement of the test's written over the
    // client's at the game's window creation call once the client has started.
    host::sim::ClientGlue PatchingGlue()
    {
        host::sim::ClientGlue glue = host::sim::MakeClientGlue();
        glue.dll.processAttach = [attach = glue.dll.processAttach] {
            attach();
            patch::FillWithNop(game::sites::kCreateMainWindow.address, 6);
            patch::WriteCall(game::sites::kCreateMainWindow, &CreateWindowReplacement);
        };
        return glue;
    }

    const json kScenario{{"steps", {{{"frames", 1}}}}};

    // The client's window patch: the game's call reaches the client, which
    // creates the window and sets up GameWindow on it.
    TEST(WindowCreation, TheGameCreatesItsWindowThroughItsCallSite)
    {
        const SimRun run(kScenario);
        const std::vector<json> created = run.Records("create_window");
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0]["class"], "Grand theft auto San Andreas");
        EXPECT_EQ(created[0]["title"], "GTA: San Andreas");
        const std::vector<json> window = run.Records("window_created");
        ASSERT_EQ(window.size(), 1u);
        EXPECT_EQ(window[0]["hwnd"], created[0]["hwnd"]);
        EXPECT_LT(run.IndexOfFirst("create_window"), run.IndexOfFirst("window_created"));
        EXPECT_TRUE(run.HasLog("Game window initialized"));
        EXPECT_TRUE(run.Records("replacement_called").empty());
    }

    TEST(WindowCreation, APatchedCallSiteCallsTheReplacement)
    {
        const SimRun run(kScenario, PatchingGlue());
        const std::vector<json> replaced = run.Records("replacement_called");
        ASSERT_EQ(replaced.size(), 1u);
        EXPECT_EQ(replaced[0]["class"], "Grand theft auto San Andreas");
        EXPECT_EQ(replaced[0]["width"], 640);
        EXPECT_EQ(replaced[0]["instance"], game::kImageBase);
        // The replacement ran at the call, and the window it returned is the game's.
        EXPECT_LT(run.IndexOfFirst("replacement_called"), run.IndexOfFirst("create_window"));
        ASSERT_EQ(run.Records("window_created").size(), 1u);
        EXPECT_EQ(run.Records("window_created")[0]["hwnd"], run.Records("create_window")[0]["hwnd"]);
        // It took the place of the client's own replacement, which sets up
        // GameWindow.
        EXPECT_FALSE(run.HasLog("Game window initialized"));
        EXPECT_EQ(run.Records("frames").size(), 1u);
        EXPECT_EQ(run.ExitCode(), 0);
    }

    TEST(WindowCreation, WithoutItsWindowTheGameGoesNoFurther)
    {
        replacementFails = true;
        const SimRun run(kScenario, PatchingGlue());
        replacementFails = false;
        EXPECT_EQ(run.Records("replacement_called").size(), 1u);
        EXPECT_TRUE(run.Records("create_window").empty());
        EXPECT_EQ(run.Records("window_failed").size(), 1u);
        EXPECT_TRUE(run.Records("window_created").empty());
        EXPECT_FALSE(run.HasLog("Game window initialized"));
        EXPECT_TRUE(run.Records("frames").empty());
        EXPECT_EQ(run.ExitCode(), 0);
    }
}
