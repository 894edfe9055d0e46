#pragma once

#include "Host/Public/Direct3D9.h"
#include "Host/Public/GameAddress.h"
#include "Host/Sim/Render/PngCodec.h"

#include <cstdint>
#include <optional>

// The game's Direct3D 9 device in the simulated process: an object in game
// memory with the 119 slots of IDirect3DDevice9, rendering with OpenGL into
// an off-screen framebuffer the size of the back buffer.
//
// Real: AddRef, Release, TestCooperativeLevel, Reset (back-buffer size from
// the present parameters; refused while textures in the default pool or
// sprites not told of the lost device live), Present (reads the frame back),
// CreateTexture (A8R8G8B8, one level, usage 0 or dynamic, default or managed
// pool), BeginScene, EndScene and Clear (the colour target). Every other
// slot throws std::logic_error naming the method.
namespace host::sim
{
    class FakeDevice
    {
    public:
        // Creates a device whose back buffer is width x height; makes the
        // process's GL context current (throws GlUnavailable without one).
        static FakeDevice& Create(std::uint32_t width, std::uint32_t height);

        // The device whose object is at `address`; nullptr for any other
        // address (a proxy's included).
        static FakeDevice* At(GameAddress address);

        FakeDevice(const FakeDevice&) = delete;
        FakeDevice& operator=(const FakeDevice&) = delete;

        GameAddress Address() const noexcept
        {
            return object_;
        }
        std::uint32_t Width() const noexcept
        {
            return width_;
        }
        std::uint32_t Height() const noexcept
        {
            return height_;
        }

        // Binds the back buffer as the target of GL drawing, with a viewport
        // over all of it.
        void BindBackBuffer() const;

        // The last frame Present read back, if any.
        const std::optional<png::Image>& LastPresentedFrame() const noexcept
        {
            return lastFrame_;
        }
        std::uint64_t FramesPresented() const noexcept
        {
            return framesPresented_;
        }

        // While set, Reset fails with E_OUTOFMEMORY and changes nothing (a
        // device that cannot get its video memory back).
        void RefuseResets(bool refuse) noexcept
        {
            refuseResets_ = refuse;
        }

    private:
        FakeDevice(std::uint32_t width, std::uint32_t height);

        std::uint32_t AddRef();
        std::uint32_t Release();
        d3d9::HResult Reset(GameAddress parameters);
        d3d9::HResult Present();
        d3d9::HResult CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                    std::uint32_t usage, std::uint32_t format, std::uint32_t pool, GameAddress out,
                                    GameAddress sharedHandle);
        d3d9::HResult BeginScene();
        d3d9::HResult EndScene();
        d3d9::HResult Clear(std::uint32_t count, GameAddress rects, std::uint32_t flags, std::uint32_t colour);

        void AllocateBackBuffer();
        GameAddress PlaceMethods();

        GameAddress object_ = 0;
        std::uint32_t width_ = 0;
        std::uint32_t height_ = 0;
        std::uint32_t references_ = 1;
        bool inScene_ = false;
        bool refuseResets_ = false;
        std::uint32_t framebuffer_ = 0;
        std::uint32_t colour_ = 0;
        std::uint64_t framesPresented_ = 0;
        std::optional<png::Image> lastFrame_;
    };
}
