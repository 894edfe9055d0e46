/*
 * Provides the host's Dear ImGui back-end functions for the simulated device. One process-wide
 * Platform record holds the device, the window and the last frame's time; Init fills it, registers
 * it with ImGuiIO and starts the OpenGL3 renderer, and Shutdown clears it again. NewFrame sets the
 * display size from the back buffer and DeltaTime from the virtual clock. RenderDrawData binds the
 * back buffer, renders, and records draw traces when the screen configuration asks for them.
 * Window messages go to imgui_input. Calls that issue GL commands first make the shared GL context
 * current, and NewFrame or RenderDrawData before Init throw through Device().
 */
#include "Host/Public/ImGuiBackends.h"

#include "Host/Sim/Render/FakeDevice.h"
#include "Host/Sim/Render/FakeTexture.h"
#include "Host/Sim/Render/GlContext.h"
#include "Host/Sim/Render/SimImGuiInput.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/Process.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <fmt/format.h>

#include <algorithm>
#include <cfloat>
#include <optional>
#include <stdexcept>

// The simulated host's back ends: a small platform back end of its own (the
// back buffer's size, the virtual clock, the window's messages as input)
// and Dear ImGui's OpenGL3 renderer drawing into the simulated device's back
// buffer.
namespace host::imgui_backends
{
    namespace
    {
        // The smallest DeltaTime handed to Dear ImGui, which requires a positive frame time.
        constexpr float kShortestFrame = 1e-4f;

        // lastFrameMs stays empty until the first NewFrame after Init, so that frame keeps Dear
        // ImGui's existing DeltaTime.
        struct Platform
        {
            sim::FakeDevice* device = nullptr;
            GameAddress window = 0;
            std::optional<std::uint32_t> lastFrameMs;
        };

        // A single static record, so one set of back ends serves the whole process; Init refuses
        // to start a second.
        Platform& State()
        {
            static Platform platform;
            return platform;
        }

        // Throws logic_error when called before Init or after Shutdown, since the device pointer
        // is null then.
        sim::FakeDevice& Device()
        {
            Platform& platform = State();
            if (platform.device == nullptr)
            {
                throw std::logic_error("the simulated Dear ImGui back ends are not initialised");
            }
            return *platform.device;
        }

        // Read from the current process's screen configuration on every call.
        bool TracingDraws()
        {
            return sim::Process::Current().Config().screen.traceDraw;
        }

        // Yields the name of the simulated texture holding the GL name, or null when no simulated
        // texture has it.
        nlohmann::ordered_json TextureName(const ImDrawCmd& command)
        {
            // Textures Dear ImGui manages itself are its font atlas.
            if (command.TexRef._TexData != nullptr)
            {
                return "font_atlas";
            }
            // The ImGui texture ID carries the GL name that TextureId returned, narrowed back to
            // 32 bits.
            const auto glName = static_cast<std::uint32_t>(command.TexRef._TexID);
            if (const sim::FakeTexture* texture = sim::FakeTexture::WithGlName(glName))
            {
                return texture->Name();
            }
            return nullptr;
        }

        // The rectangle around the vertices the command draws, in screen
        // coordinates, so that geometry can be checked without pixels.
        nlohmann::ordered_json Bounds(const ImDrawList& list, const ImDrawCmd& command)
        {
            // A command with no elements has no vertices and so no rectangle. A quad at (10,20),
            // (30,20), (30,40), (10,40) gives [10, 20, 30, 40].
            if (command.ElemCount == 0)
            {
                return nullptr;
            }
            ImVec2 min(FLT_MAX, FLT_MAX);
            ImVec2 max(-FLT_MAX, -FLT_MAX);
            for (unsigned i = 0; i < command.ElemCount; ++i)
            {
                // Indices are relative to the command's VtxOffset, which is added before the
                // vertex is looked up.
                const ImDrawIdx index = list.IdxBuffer[static_cast<int>(command.IdxOffset + i)];
                const ImVec2 pos = list.VtxBuffer[static_cast<int>(command.VtxOffset + index)].pos;
                min = ImVec2(std::min(min.x, pos.x), std::min(min.y, pos.y));
                max = ImVec2(std::max(max.x, pos.x), std::max(max.y, pos.y));
            }
            return {min.x, min.y, max.x, max.y};
        }

        void TraceDraws(const ImDrawData& data)
        {
            for (const ImDrawList* list : data.CmdLists)
            {
                for (const ImDrawCmd& command : list->CmdBuffer)
                {
                    // Callback commands draw no geometry of their own, so they are left out of the
                    // trace.
                    if (command.UserCallback != nullptr)
                    {
                        continue;
                    }
                    // One trace record per draw command; the clip rectangle is Dear ImGui's min x,
                    // min y, max x, max y, and the window is null for a list with no owner name.
                    sim::trace::Record(
                        {{"type", "draw"},
                         {"window", list->_OwnerName != nullptr ? nlohmann::ordered_json(list->_OwnerName) : nullptr},
                         {"clip", {command.ClipRect.x, command.ClipRect.y, command.ClipRect.z, command.ClipRect.w}},
                         {"texture", TextureName(command)},
                         {"elements", command.ElemCount},
                         {"bounds", Bounds(*list, command)}});
                }
            }
        }
    }

    // Returns false when the address is not a simulated device or when a platform back end is
    // already registered. The context is made current before ImGui_ImplOpenGL3_Init, which issues
    // GL calls, and the GLSL version string matches the 3.3 core context.
    bool Init(GameAddress window, GameAddress device)
    {
        sim::FakeDevice* fake = sim::FakeDevice::At(device);
        if (fake == nullptr)
        {
            return false;
        }
        sim::GlContext::Current();
        ImGuiIO& io = ImGui::GetIO();
        if (io.BackendPlatformUserData != nullptr)
        {
            return false;
        }
        Platform& platform = State();
        // Replacing the whole record also clears lastFrameMs, so the first frame after a new Init
        // does not measure time from an earlier session.
        platform = Platform{fake, window, std::nullopt};
        io.BackendPlatformName = "velmora-sim";
        io.BackendPlatformUserData = &platform;
        if (!ImGui_ImplOpenGL3_Init("#version 330 core"))
        {
            // A failed renderer start undoes the registration, so a later Init can try again.
            io.BackendPlatformName = nullptr;
            io.BackendPlatformUserData = nullptr;
            platform = Platform{};
            return false;
        }
        return true;
    }

    // Makes the context current so that the renderer's GL objects are deleted on the context that
    // created them.
    void Shutdown()
    {
        sim::GlContext::Current();
        ImGui_ImplOpenGL3_Shutdown();
        ImGuiIO& io = ImGui::GetIO();
        io.BackendPlatformName = nullptr;
        io.BackendPlatformUserData = nullptr;
        State() = Platform{};
    }

    void NewFrame()
    {
        // Called first so that an uninitialised back end throws before any GL work.
        sim::FakeDevice& device = Device();
        sim::GlContext::Current();
        ImGui_ImplOpenGL3_NewFrame();

        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(static_cast<float>(device.Width()), static_cast<float>(device.Height()));
        io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
        Platform& platform = State();
        const std::uint32_t now = sim::Process::Current().NowMs();
        if (platform.lastFrameMs)
        {
            // Unsigned subtraction stays correct across a wrap of the millisecond clock: 1000 then
            // 1016 gives 0.016 s. Two frames in the same millisecond give 0, which is raised to
            // kShortestFrame.
            io.DeltaTime = std::max(static_cast<float>(now - *platform.lastFrameMs) / 1000.0f, kShortestFrame);
        }
        platform.lastFrameMs = now;
    }

    // A null draw list is ignored; the back buffer is bound first so that Dear ImGui draws into it
    // rather than into whatever framebuffer was bound before.
    void RenderDrawData(ImDrawData* data)
    {
        if (data == nullptr)
        {
            return;
        }
        Device().BindBackBuffer();
        ImGui_ImplOpenGL3_RenderDrawData(data);
        if (TracingDraws())
        {
            TraceDraws(*data);
        }
    }

    // Frees the renderer's GL objects; CreateDeviceObjects below rebuilds them, both on the shared
    // context.
    void InvalidateDeviceObjects()
    {
        sim::GlContext::Current();
        ImGui_ImplOpenGL3_DestroyDeviceObjects();
    }

    void CreateDeviceObjects()
    {
        sim::GlContext::Current();
        ImGui_ImplOpenGL3_CreateDeviceObjects();
    }

    // Messages arriving with no ImGui context, or before Init registered the back end, are ignored
    // and answered with 0.
    std::int32_t HandleWindowMessage(GameAddress, std::uint32_t message, std::uint32_t wParam, std::int32_t lParam)
    {
        if (ImGui::GetCurrentContext() == nullptr || ImGui::GetIO().BackendPlatformUserData == nullptr)
        {
            return 0;
        }
        return sim::imgui_input::Handle(ImGui::GetIO(), message, wParam, lParam);
    }

    // Throws invalid_argument for an address that is not a simulated texture, shown as 0x with
    // eight hex digits; otherwise the texture's GL name serves as the ImGui texture ID.
    std::uint64_t TextureId(GameAddress texture)
    {
        const sim::FakeTexture* fake = sim::FakeTexture::At(texture);
        if (fake == nullptr)
        {
            throw std::invalid_argument(fmt::format("{:#010x} is not a texture of the simulated device", texture));
        }
        return fake->GlName();
    }

    // The colour is printed lowest byte first: 0x80FF0000 gives "#0000FF80".
    void NoteText(float x, float y, std::uint32_t colour, std::string_view utf8)
    {
        if (!TracingDraws())
        {
            return;
        }
        sim::trace::Record({{"type", "text"},
                            {"x", x},
                            {"y", y},
                            {"colour", fmt::format("#{:02X}{:02X}{:02X}{:02X}", colour & 0xFF, (colour >> 8) & 0xFF,
                                                   (colour >> 16) & 0xFF, colour >> 24)},
                            {"text", std::string(utf8)}});
    }
}
