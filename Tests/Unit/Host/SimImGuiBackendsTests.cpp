/*
 * Exercises the Dear ImGui platform and renderer back ends that run on the simulated device. Init
 * accepts only the fake device itself, NewFrame feeds Dear ImGui the back-buffer size and the
 * process's virtual clock, RenderDrawData draws into the device and writes one trace record per
 * draw command, and NoteText traces text with its colour. The fixture switches on draw tracing,
 * opens a trace file and only then creates the Dear ImGui context. It undoes all of this on
 * teardown, so each test reads only its own records through Records.
 */
#include "Host/Public/Code.h"
#include "Host/Public/Direct3D9.h"
#include "Host/Public/ImGuiBackends.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/Render/D3D9Codes.h"
#include "Host/Sim/Render/DeviceMethods.h"
#include "Host/Sim/Render/FakeDevice.h"
#include "Host/Sim/Render/FakeTexture.h"
#include "Host/Sim/Render/TextureMethods.h"
#include "Host/Sim/Scenario/Runner.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/Process.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace
{
    namespace memory = host::memory;
    namespace backends = host::imgui_backends;
    using nlohmann::json;
    using host::sim::FakeDevice;

    // Reads frames laid out as the device presents them: rows top first, with bytes packed into
    // 0xRRGGBBAA.
    std::uint32_t Pixel(const host::sim::png::Image& frame, std::uint32_t x, std::uint32_t y)
    {
        const std::uint8_t* p = &frame.rgba[(static_cast<std::size_t>(y) * frame.width + x) * 4];
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    }

    // A Dear ImGui context on the simulated back ends, recording draws into
    // a trace of its own.
    class SimImGuiBackends : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            host::sim::MapGameMemory();
            host::sim::ProcessConfig config;
            // Switches on draw tracing in the process configuration; the trace file opened just
            // after receives the records.
            config.screen.traceDraw = true;
            host::sim::Process::Current().Configure(config, {});
            host::sim::trace::Open(dir_.Path() / "trace.jsonl");
            ImGui::CreateContext();
            // A null IniFilename stops Dear ImGui from loading or saving an ini file, so no
            // settings carry over between tests.
            ImGui::GetIO().IniFilename = nullptr;
        }

        void TearDown() override
        {
            // Shutdown is called only when a platform back end is installed, which is not the case
            // in tests that never call Init or whose Init was refused.
            if (ImGui::GetIO().BackendPlatformUserData != nullptr)
            {
                backends::Shutdown();
            }
            ImGui::DestroyContext();
            host::sim::trace::Close();
            // Restoring the default configuration keeps this fixture's draw tracing from carrying
            // into other tests.
            host::sim::Process::Current().Configure({}, {});
        }

        // Reads the whole trace file back and keeps, in file order, only the records whose type
        // field equals type.
        std::vector<json> Records(const std::string& type) const
        {
            std::vector<json> records;
            for (const json& record : host::sim::ReadTrace(dir_.Path() / "trace.jsonl"))
            {
                if (record["type"] == type)
                {
                    records.push_back(record);
                }
            }
            return records;
        }

        TempDir dir_;
    };

    TEST_F(SimImGuiBackends, OnlyTheSimulatedDeviceItselfCanBeDrawnOn)
    {
        const GameAddress device = FakeDevice::Create(64, 48).Address();
        const GameAddress proxy = host::d3d9::CreateDeviceProxy(device, {});
        // A proxy wrapping the device is refused, and BackendPlatformName stays null, so nothing
        // was installed. The device itself is then accepted, and a second Init on the same context
        // is refused.
        EXPECT_FALSE(backends::Init(0x1234, proxy));
        EXPECT_EQ(ImGui::GetIO().BackendPlatformName, nullptr);
        ASSERT_TRUE(backends::Init(0x1234, device));
        EXPECT_STREQ(ImGui::GetIO().BackendPlatformName, "velmora-sim");
        EXPECT_FALSE(backends::Init(0x1234, device)) << "the back ends are already set up";
    }

    TEST_F(SimImGuiBackends, FramesTakeTheBackBufferSizeAndTheVirtualClock)
    {
        const GameAddress device = FakeDevice::Create(96, 40).Address();
        ASSERT_TRUE(backends::Init(0x1234, device));
        backends::NewFrame();
        // DisplaySize is taken from the device's back buffer, 96x40 here.
        EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 96.0f);
        EXPECT_EQ(ImGui::GetIO().DisplaySize.y, 40.0f);
        ImGui::NewFrame();
        ImGui::EndFrame();

        host::sim::Process::Current().AdvanceFrame();
        host::sim::Process::Current().AdvanceFrame();
        backends::NewFrame();
        // Two advanced frames between NewFrame calls give a DeltaTime of two frame times,
        // converted from milliseconds to seconds.
        EXPECT_FLOAT_EQ(ImGui::GetIO().DeltaTime, 2 * host::sim::Process::kFrameTimeMs / 1000.0f);
        ImGui::NewFrame();
        ImGui::EndFrame();

        // No time at all between two frames still moves Dear ImGui's clock.
        backends::NewFrame();
        // With no virtual time elapsed, DeltaTime is 1e-4 seconds instead of zero, since Dear
        // ImGui's NewFrame requires a positive value.
        EXPECT_FLOAT_EQ(ImGui::GetIO().DeltaTime, 1e-4f);
    }

    TEST_F(SimImGuiBackends, DrawListsAreRenderedIntoTheDeviceAndEachCommandIsTraced)
    {
        FakeDevice& fake = FakeDevice::Create(120, 80);
        const GameAddress device = fake.Address();
        ASSERT_TRUE(backends::Init(0x1234, device));

        // A device texture, one opaque green pixel.
        const GameAddress out = memory::Allocate(4, memory::kReadWrite);
        using CreateTexture = host::sim::com::DeviceMethod<23>;
        // Slot 23 creates a 1x1 A8R8G8B8 texture; a zero result means success.
        ASSERT_EQ((host::code::CallMethod<CreateTexture::Sig>(device, 23, 1u, 1u, 1u, 0u,
                                                             host::sim::d3d9_codes::kFormatA8R8G8B8, 1u, out, 0u)),
                  0);
        const GameAddress texture = memory::Read<GameAddress>(out);
        const GameAddress locked = memory::Allocate(8, memory::kReadWrite);
        using Lock = host::sim::com::TextureMethod<19>;
        using Unlock = host::sim::com::TextureMethod<20>;
        ASSERT_EQ((host::code::CallMethod<Lock::Sig>(texture, 19, 0u, locked, 0u, 0u)), 0);
        // Writes the single pixel through the address stored at offset 4 of the locked rectangle.
        memory::Write<std::uint32_t>(memory::Read<GameAddress>(locked + 4), 0xFF00FF00); // A8R8G8B8
        ASSERT_EQ((host::code::CallMethod<Unlock::Sig>(texture, 20, 0u)), 0);
        // Draw records name the texture a command uses by this name.
        const std::string textureName = host::sim::FakeTexture::At(texture)->Name();

        backends::NewFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(120, 80));
        ImGui::Begin("Overlay", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings);
        ImDrawList* drawList = ImGui::GetWindowDrawList();
        drawList->AddRectFilled(ImVec2(10, 10), ImVec2(30, 30), IM_COL32(255, 0, 0, 255));
        // TextureId turns the device texture's address into the ID that RenderDrawData resolves
        // back to that texture.
        drawList->AddImage(ImTextureRef(static_cast<ImTextureID>(backends::TextureId(texture))), ImVec2(60, 10),
                           ImVec2(80, 30));
        ImGui::SetCursorPos(ImVec2(40, 50));
        ImGui::Text("hi");
        ImGui::End();
        ImGui::Render();

        using Clear = host::sim::com::DeviceMethod<43>;
        // The frame is cleared to opaque black first, so any pixel left undrawn reads 0x000000FF.
        host::code::CallMethod<Clear::Sig>(device, 43, 0u, 0u, host::sim::d3d9_codes::kClearTarget, 0xFF000000u, 1.0f,
                                           0u);
        ASSERT_EQ(host::d3d9::slots::kBeginScene.Call(device), 0);
        // RenderDrawData is called between BeginScene and EndScene, and Present comes after
        // EndScene as the device demands.
        backends::RenderDrawData(ImGui::GetDrawData());
        ASSERT_EQ(host::d3d9::slots::kEndScene.Call(device), 0);
        ASSERT_EQ(host::d3d9::slots::kPresent.Call(device, 0u, 0u, 0u, 0u), 0);

        const host::sim::png::Image& frame = *fake.LastPresentedFrame();
        // (20, 20) lies inside the red rectangle and (70, 20) inside the image, which shows the
        // texture's green. (45, 20) lies between them, where nothing was drawn.
        EXPECT_EQ(Pixel(frame, 20, 20), 0xFF0000FFu);
        EXPECT_EQ(Pixel(frame, 70, 20), 0x00FF00FFu);
        EXPECT_EQ(Pixel(frame, 45, 20), 0x000000FFu);

        std::vector<std::string> textures;
        for (const json& draw : Records("draw"))
        {
            EXPECT_EQ(draw["window"], "Overlay");
            EXPECT_EQ(draw["clip"].size(), 4u);
            EXPECT_GT(draw["elements"].get<int>(), 0);
            // A null texture field is kept as the string "null" so that it shows in the
            // comparison.
            textures.push_back(draw["texture"].is_null() ? "null" : draw["texture"].get<std::string>());
        }
        // The rectangle and the text use the font atlas; the image its texture.
        EXPECT_EQ(textures, (std::vector<std::string>{"font_atlas", textureName, "font_atlas"}));
    }

    TEST_F(SimImGuiBackends, NotedTextIsTracedWithItsColourAsRgba)
    {
        // NoteText needs no Init. It writes a text record straight to the trace, with the IM_COL32
        // colour as #RRGGBBAA and the UTF-8 text kept as given.
        backends::NoteText(12.5f, 40.0f, IM_COL32(0x11, 0x22, 0x33, 0x44), "Привет");
        const std::vector<json> texts = Records("text");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], (json{{"type", "text"}, {"x", 12.5}, {"y", 40.0}, {"colour", "#11223344"}, {"text", "Привет"}}));
    }
}
