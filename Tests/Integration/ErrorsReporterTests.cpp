// What the client logs about the camera the game makes while it sets up
// RenderWare: only its creation when all is there, else the first part that
// is missing.
#include "Support/SimRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using nlohmann::json;

    // Every check line carries this prefix, and CameraLines keeps any line that starts with it.
    const std::string kPrefix = "[CGame::InitialiseRenderWare/5BD659] ";
    // The lines are ordered as the checks run, so a case's index names the first check that fails.
    const std::vector<std::string> kCheckLines = {
        kPrefix + "camera->object.parent is nullptr",      kPrefix + "camera->frameBuffer is nullptr",
        kPrefix + "camera->frameBuffer->parent is nullptr", kPrefix + "camera->zBuffer is nullptr",
        kPrefix + "camera->zBuffer->parent is nullptr",
    };
    const std::string kCreationFailed = "[CGame::InitialiseRenderWare] RwCameraCreate() failed!";

    // Keeps only camera lines, in log order, so an extra or reordered message shows up in the
    // vector comparison.
    std::vector<std::string> CameraLines(const SimRun& run)
    {
        std::vector<std::string> lines;
        for (const std::string& text : run.LogTexts())
        {
            if (text == "Creating RW Camera..." || text == kCreationFailed || text.rfind(kPrefix, 0) == 0)
            {
                lines.push_back(text);
            }
        }
        return lines;
    }

    TEST(ErrorsReporter, AWholeCameraLogsOnlyItsCreation)
    {
        const SimRun run(json{{"steps", {{{"frames", 1}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        // A complete camera yields only the announcement and no check line.
        EXPECT_EQ(CameraLines(run), std::vector<std::string>{"Creating RW Camera..."});
    }

    TEST(ErrorsReporter, TheFirstMissingPartIsLogged)
    {
        struct Case
        {
            json camera;
            std::size_t line;
        };
        // Each case switches parts of the camera off. The line field is the index in kCheckLines
        // of the one line expected after the announcement.
        const Case cases[] = {
            {{{"parent", false}}, 0},
            {{{"frame_buffer", false}}, 1},
            {{{"frame_buffer_parent", false}}, 2},
            // A frame buffer but no depth raster.
            {{{"z_buffer", false}}, 3},
            {{{"z_buffer_parent", false}}, 4},
            // Everything missing: only the first check speaks.
            {{{"parent", false}, {"frame_buffer", false}, {"z_buffer", false}}, 0},
        };
        for (const Case& c : cases)
        {
            // Dumping the camera document in the failure message identifies which case failed.
            const SimRun run(json{{"camera", c.camera}, {"steps", {{{"frames", 1}}}}});
            EXPECT_EQ(run.ExitCode(), 0) << c.camera.dump();
            EXPECT_EQ(CameraLines(run), (std::vector<std::string>{"Creating RW Camera...", kCheckLines[c.line]}))
                << c.camera.dump();
        }
    }

    TEST(ErrorsReporter, ACameraThatIsNotMadeIsLoggedAndTheGameGivesUp)
    {
        const SimRun run(json{{"camera", {{"created", false}}}, {"steps", {{{"frames", 1}}}}});
        // A camera that is never created logs kCreationFailed and none of the part checks.
        EXPECT_EQ(CameraLines(run), (std::vector<std::string>{"Creating RW Camera...", kCreationFailed}));
        EXPECT_TRUE(run.Records("present").empty()) << "no frame without RenderWare";
    }
}
