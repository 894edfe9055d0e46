// The rendering manager in the simulated game: layers around the device
// takeover, one Dear ImGui frame per game frame, resets, textures and what a
// layer draws on the presented frame.
#include "Client/Private/Client.h"
#include "Client/Private/Rendering/IRenderingLayer.h"
#include "Client/Private/Rendering/RenderingManager.h"
#include "Host/Public/Direct3D9.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Sim/App/ClientGlue.h"
#include "Host/Sim/Render/PngCodec.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Support/SimRun.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace
{
    using nlohmann::json;

    // Writes each call into the trace as a "layer" record.
    class TracingLayer : public IRenderingLayer
    {
    public:
        // name tags every trace record of this layer; draws makes OnRender also paint a square.
        explicit TracingLayer(std::string name, bool draws = false) : name_(std::move(name)), draws_(draws) {}

        void OnInitialize() override
        {
            Note("init");
        }
        void OnDeviceLost() override
        {
            Note("lost");
        }
        void OnDeviceReset() override
        {
            Note("reset");
        }
        void OnRender() override
        {
            Note("render");
            if (draws_)
            {
                // An opaque magenta square at (10, 10) to (50, 50).
                ImGui::GetForegroundDrawList()->AddRectFilled({10, 10}, {50, 50}, IM_COL32(255, 0, 255, 255));
            }
        }
        void OnPostRender() override
        {
            Note("post");
        }

    private:
        // The Dear ImGui frame count in each record lets a test tell which frame a call fell in.
        void Note(const char* call) const
        {
            host::sim::trace::Record(
                {{"type", "layer"}, {"layer", name_}, {"call", call}, {"imgui_frame", ImGui::GetFrameCount()}});
        }

        std::string name_;
        bool draws_;
    };

    // Namespace-scope objects, so the addresses handed to AddLayer stay valid for the whole test
    // program and every run in it.
    TracingLayer minusOne("minus");
    TracingLayer zeroFirst("zeroA");
    TracingLayer zeroSecond("zeroB");
    TracingLayer five("five");
    TracingLayer late("late");
    // The only layer that paints; it is added by the "painter" task.
    TracingLayer painter("painter", true);

    // Writes what Dear ImGui made of the window's messages in each frame.
    class InputLayer : public IRenderingLayer
    {
    public:
        // Records one "imgui_input" entry for each frame it renders, from the state Dear ImGui
        // holds during that frame.
        void OnRender() override
        {
            const ImGuiIO& io = ImGui::GetIO();
            json characters = json::array();
            // Characters typed for this frame, as UTF-16 units.
            for (const ImWchar character : io.InputQueueCharacters)
            {
                characters.push_back(character);
            }
            host::sim::trace::Record({{"type", "imgui_input"},
                                      {"mouse", {io.MousePos.x, io.MousePos.y}},
                                      {"left", io.MouseDown[ImGuiMouseButton_Left]},
                                      {"ctrl", io.KeyCtrl},
                                      {"a", ImGui::IsKeyDown(ImGuiKey_A)},
                                      {"wheel", io.MouseWheel},
                                      {"characters", characters}});
        }
    };

    InputLayer input;

    // The same singleton instance the client itself uses.
    RenderingManager& Manager()
    {
        return Singleton<RenderingManager>::Get();
    }

    // Glue that adds the early layers as soon as the client has started,
    // before the game's WinMain initialises RenderWare, and runs `tasks` by
    // name on the game thread.
    host::sim::ClientGlue LayersGlue()
    {
        host::sim::ClientGlue glue = host::sim::MakeClientGlue();
        const auto attach = glue.dll.processAttach;
        // The original attach runs first so the client exists before any layer is added.
        glue.dll.processAttach = [attach] {
            attach();
            // Priorities 5, 0, -1, 0 in that order; zeroA is added before zeroB, and the first
            // test expects zeroA before zeroB at the same priority.
            Manager().AddLayer(&five, 5);
            Manager().AddLayer(&zeroFirst, 0);
            Manager().AddLayer(&minusOne, -1);
            Manager().AddLayer(&zeroSecond, 0);
        };
        // The second argument is ignored; each task is queued onto the game thread so layers and
        // device calls are touched where the game renders.
        glue.postTask = [](const std::string& task, const std::string&) {
            Singleton<Client>::Get().RunInGameThread([task] {
                // A task name that matches none of these does nothing.
                if (task == "late layer")
                {
                    Manager().AddLayer(&late, 3);
                }
                else if (task == "input layer")
                {
                    Manager().AddLayer(&input, 0);
                }
                else if (task == "painter")
                {
                    Manager().AddLayer(&painter, 0);
                }
                else if (task == "two scenes")
                {
                    // BeginScene twice, as a game frame may: one Dear ImGui frame.
                    const GameAddress device = game::data::kD3DDevice.Read();
                    // Two scene pairs and then one Present, all in one task.
                    host::d3d9::slots::kBeginScene.Call(device);
                    host::d3d9::slots::kEndScene.Call(device);
                    host::d3d9::slots::kBeginScene.Call(device);
                    host::d3d9::slots::kEndScene.Call(device);
                    host::d3d9::slots::kPresent.Call(device, 0u, 0u, 0u, 0u);
                }
                else if (task == "textures")
                {
                    // A relative path under the run's files that the test expects to load, then a
                    // file name expected to be missing.
                    const std::u16string found(u"VELMORA/assets/loading/default.png");
                    host::sim::trace::Record({{"type", "texture"},
                                              {"found", Manager().CreateTextureFromFile(found) != 0},
                                              {"missing", Manager().CreateTextureFromFile(u"missing.png")}});
                }
            });
        };
        return glue;
    }

    // Joins each layer record as "layer.call", such as "minus.init", in trace order.
    std::vector<std::string> LayerCalls(const SimRun& run)
    {
        std::vector<std::string> calls;
        for (const json& record : run.Records("layer"))
        {
            calls.push_back(record["layer"].get<std::string>() + "." + record["call"].get<std::string>());
        }
        return calls;
    }

    TEST(RenderingManagerScenario, LayersAreDrawnInPriorityOrderAndInitialisedAroundTheTakeover)
    {
        // A frame, the late layer's task, then two more frames: three game frames in all.
        const SimRun run(json{{"steps", {{{"frames", 1}}, {{"post_task", "late layer"}}, {{"frames", 2}}}}},
                         LayersGlue());
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<std::string> calls = LayerCalls(run);
        // Priority order runs -1, 0, 0, 5, so late at 3 lands between zeroB and five.
        const std::vector<std::string> expected = {
            // The takeover initialises the layers added before it.
            "minus.init", "zeroA.init", "zeroB.init", "five.init",
            // The first frame.
            "minus.render", "zeroA.render", "zeroB.render", "five.render",
            "minus.post", "zeroA.post", "zeroB.post", "five.post",
            // The game thread's tasks run before the frame is drawn: the late
            // layer is initialised in the frame that added it, right before
            // its first drawing, in its place by priority.
            "minus.render", "zeroA.render", "zeroB.render", "late.init", "late.render", "five.render",
            "minus.post", "zeroA.post", "zeroB.post", "late.post", "five.post",
            "minus.render", "zeroA.render", "zeroB.render", "late.render", "five.render",
            "minus.post", "zeroA.post", "zeroB.post", "late.post", "five.post",
        };
        EXPECT_EQ(calls, expected);
    }

    TEST(RenderingManagerScenario, TwoScenesInAFrameMakeOneDearImGuiFrame)
    {
        const SimRun run(json{{"steps", {{{"frames", 1}}, {{"post_task", "two scenes"}}, {{"frames", 2}}}}},
                         LayersGlue());
        // The streamed message explains what a nonzero exit code means here.
        ASSERT_EQ(run.ExitCode(), 0) << "a second Dear ImGui frame inside the first ends the game";
        std::vector<int> frames;
        for (const json& record : run.Records("layer"))
        {
            if (record["layer"] == "minus" && record["call"] == "render")
            {
                frames.push_back(record["imgui_frame"].get<int>());
            }
        }
        // Frames 1 to 3 of the game, and the task's own frame between them.
        ASSERT_EQ(frames.size(), 4u);
        // Each recorded frame number is one more than the last, so no frame was skipped and no
        // second frame was started inside one.
        for (std::size_t i = 1; i < frames.size(); ++i)
        {
            EXPECT_EQ(frames[i], frames[i - 1] + 1);
        }
    }

    TEST(RenderingManagerScenario, AFailedResetIsLoggedAndOnlyAGoodOneResetsTheLayers)
    {
        // A failing reset, then a good one, between two single frames.
        const SimRun run(json{{"steps", {{{"frames", 1}}, {{"reset", "fail"}}, {{"reset", "ok"}}, {{"frames", 1}}}}},
                         LayersGlue());
        ASSERT_EQ(run.ExitCode(), 0);
        std::vector<std::string> minus;
        for (const std::string& call : LayerCalls(run))
        {
            if (call.starts_with("minus.") && (call.ends_with(".lost") || call.ends_with(".reset")))
            {
                minus.push_back(call);
            }
        }
        // Each reset attempt loses the device first; only the good one resets the layer.
        EXPECT_EQ(minus, (std::vector<std::string>{"minus.lost", "minus.lost", "minus.reset"}));

        const int failed = run.IndexOfLog("Device reset failed with code: 0x8007000E");
        const int info = run.IndexOfLog("Error info: Not enough memory resources are available to complete this operation.");
        const int succeeded = run.IndexOfLog("Device reset successfully");
        EXPECT_GE(failed, 0);
        // The error's description must be the very next log line.
        EXPECT_EQ(info, failed + 1);
        EXPECT_GT(succeeded, info);
        // One present for each of the two frame steps; the resets add none.
        EXPECT_EQ(run.Records("present").size(), 2u);
    }

    TEST(RenderingManagerScenario, ALayerDrawsOnThePresentedFrame)
    {
        // A 160×120 black screen, so any pixel outside the painted square stays black.
        const SimRun run(json{{"screen", {160, 120}},
                              {"background", "#000000"},
                              {"trace_draw", true},
                              {"steps", {{{"post_task", "painter"}}, {{"frames", 2}}, {{"screenshot", "layer.png"}}}}},
                         LayersGlue());
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<json> shots = run.Records("screenshot");
        ASSERT_EQ(shots.size(), 1u);
        const auto frame = host::sim::png::Read(shots[0]["path"].get<std::string>());
        ASSERT_TRUE(frame.has_value());
        // Packs a pixel as 0xRRGGBBAA from the row-major RGBA buffer, four bytes per pixel; (30,
        // 30) reads from byte (30 × 160 + 30) × 4 = 19320.
        const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
            const std::uint8_t* p = &frame->rgba[(static_cast<std::size_t>(y) * frame->width + x) * 4];
            return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
        };
        // (30, 30) and (11, 11) lie inside the square; (70, 70) and (5, 5) lie outside it.
        EXPECT_EQ(pixel(30, 30), 0xFF00FFFFu);
        EXPECT_EQ(pixel(11, 11), 0xFF00FFFFu);
        EXPECT_EQ(pixel(70, 70), 0x000000FFu);
        EXPECT_EQ(pixel(5, 5), 0x000000FFu);

        bool squareDrawn = false;
        for (const json& draw : run.Records("draw"))
        {
            // A filled rectangle is drawn as two triangles, six indices.
            squareDrawn = squareDrawn || draw["elements"] == 6;
        }
        EXPECT_TRUE(squareDrawn) << "a draw record of the square's two triangles";
    }

    TEST(RenderingManagerScenario, TexturesFromFilesAndTheirFailures)
    {
        const SimRun run(json{{"steps", {{{"frames", 1}}, {{"post_task", "textures"}}, {{"frames", 1}}}}},
                         LayersGlue());
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<json> textures = run.Records("texture");
        ASSERT_EQ(textures.size(), 1u);
        EXPECT_EQ(textures[0]["found"], true);
        // A missing file gives 0 and leaves its path and the HRESULT's text in the log.
        EXPECT_EQ(textures[0]["missing"], 0);
        EXPECT_TRUE(run.HasLog("Creating texture from file \"missing.png\""));
        EXPECT_TRUE(run.HasLog("HRESULT Failed (0x80070002): The system cannot find the file specified."));
    }

    // The game window's messages reach Dear ImGui through its platform back
    // end, one frame after they arrive.
    TEST(RenderingManagerScenario, WindowMessagesBecomeDearImGuiInput)
    {
        // Builds one window message step from its id and two parameters.
        const auto message = [](std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam) {
            return json{{"message", {{"msg", msg}, {"wparam", wParam}, {"lparam", lParam}}}};
        };
        const json frame = {{"frames", 1}};
        // Each message is followed by a frame step, so every change gets its own frame.
        const json steps = {
            {{"post_task", "input layer"}}, frame,
            message(0x0200, 0, 40u << 16 | 100u), frame,             // the mouse moves to (100, 40)
            message(0x0201, 1, 40u << 16 | 100u), frame,             // the left button goes down
            message(0x0202, 0, 40u << 16 | 100u), frame,             // and up
            message(0x0100, 0x11, 0), message(0x0100, 'A', 0), frame, // Ctrl+A
            message(0x0101, 'A', 0), message(0x0101, 0x11, 0), frame,
            message(0x0102, 0x0436, 0), message(0x0102, 'z', 0), frame, // "жz" typed
            message(0x020A, 0xFF880000u, 0), frame,                  // the wheel turns one notch towards the player
        };
        const SimRun run(json{{"steps", steps}}, LayersGlue());
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<json> frames = run.Records("imgui_input");
        // One record for each of the eight frame steps; frames[0] is the frame that added the
        // layer, before any message, and is not checked.
        ASSERT_EQ(frames.size(), 8u);
        const auto state = [](const json& f) {
            return json{f["mouse"], f["left"], f["ctrl"], f["a"], f["wheel"], f["characters"]};
        };
        const json none = json::array();
        // lParam 40 << 16 | 100 carries x = 100 in its low word and y = 40 in its high word.
        const json at = {100.0, 40.0};
        EXPECT_EQ(state(frames[1]), json({at, false, false, false, 0.0, none}));
        EXPECT_EQ(state(frames[2]), json({at, true, false, false, 0.0, none}));
        EXPECT_EQ(state(frames[3]), json({at, false, false, false, 0.0, none}));
        // Ctrl and A are both down in the frame after both key-down messages.
        EXPECT_EQ(state(frames[4]), json({at, false, true, true, 0.0, none}));
        EXPECT_EQ(state(frames[5]), json({at, false, false, false, 0.0, none}));
        // The Cyrillic unit 0x0436 comes through unchanged next to 'z'.
        EXPECT_EQ(state(frames[6]), json({at, false, false, false, 0.0, {0x0436, 'z'}}));
        // The high word 0xFF88 of wParam is -120 as a signed value; dividing by 120 per notch
        // gives -1.0.
        EXPECT_EQ(state(frames[7]), json({at, false, false, false, -1.0, none}));
    }
}
