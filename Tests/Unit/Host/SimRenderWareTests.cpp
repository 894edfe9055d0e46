/*
 * Checks the simulated RenderWare the client draws through. FakeRenderWare installs functions at
 * game addresses, and kInitialiseRenderWare opens a 640x480 fake device and fills the globals the
 * client reads. The function pointers left in RwGlobals then draw Im2D triangle fans onto that
 * device. Rasters come from kRasterCreate and are filled from RwImage blocks in game memory. Each
 * test maps game memory and installs the fake itself. Drawing follows the device's order: clear,
 * BeginScene, draws, EndScene, Present, then the presented frame is read.
 */
#include "Host/Public/Code.h"
#include "Host/Public/Direct3D9.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/Render/D3D9Codes.h"
#include "Host/Sim/Render/DeviceMethods.h"
#include "Host/Sim/Render/FakeDevice.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/FakeRenderWare.h"
#include "Host/Sim/World/RwImage.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
    namespace memory = host::memory;
    namespace types = game::function_types;
    using host::code::Call;
    using host::sim::FakeDevice;

    std::uint32_t Pixel(const host::sim::png::Image& frame, std::uint32_t x, std::uint32_t y)
    {
        // Reads the presented frame's rows top first, with bytes packed into 0xRRGGBBAA.
        const std::uint8_t* p = &frame.rgba[(static_cast<std::size_t>(y) * frame.width + x) * 4];
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    }

    GameAddress Square(float x0, float y0, float x1, float y1, std::uint32_t colour)
    {
        // The corners go round the square in fan order, each with a texture coordinate of 0 or 1
        // on each axis, so the whole raster spans the square.
        const std::array<game::RwIm2DVertex, 4> fan{game::RwIm2DVertex{x0, y0, 0.0f, 1.0f, colour, 0.0f, 0.0f},
                                                    game::RwIm2DVertex{x1, y0, 0.0f, 1.0f, colour, 1.0f, 0.0f},
                                                    game::RwIm2DVertex{x1, y1, 0.0f, 1.0f, colour, 1.0f, 1.0f},
                                                    game::RwIm2DVertex{x0, y1, 0.0f, 1.0f, colour, 0.0f, 1.0f}};
        // The vertices are copied into game memory because Im2DRenderPrimitive is given their
        // address.
        const GameAddress address = memory::Allocate(sizeof fan, memory::kReadWrite);
        memory::WriteBytes(address, fan.data(), sizeof fan);
        return address;
    }

    // A 2x2 RwImage, rows top first: red, green / blue, white.
    GameAddress QuadrantImage()
    {
        const std::array<std::uint8_t, 16> rgba{0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        const GameAddress pixels = memory::Allocate(rgba.size(), memory::kReadWrite);
        memory::WriteBytes(pixels, rgba.data(), rgba.size());
        const GameAddress image = memory::Allocate(sizeof(host::sim::RwImage), memory::kReadWrite);
        // The image refers to the pixel block allocated above, which stays in game memory for
        // RasterSetFromImage to read.
        memory::Write(image, host::sim::RwImage{0, 2, 2, 32, 8, pixels, 0});
        return image;
    }

    TEST(SimRenderWare, InitialisationOpensTheDeviceAndFillsTheGlobalsTheClientReads)
    {
        host::sim::MapGameMemory();
        host::sim::FakeRenderWare::Instance().Install();
        // Initialisation returns true and leaves the device address in kD3DDevice, where
        // FakeDevice::At finds a 640x480 device.
        ASSERT_TRUE(game::functions::kInitialiseRenderWare.Call());

        const FakeDevice* device = FakeDevice::At(game::data::kD3DDevice.Read());
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->Width(), 640u);
        EXPECT_EQ(device->Height(), 480u);
        const game::RsGlobal skeleton = game::data::kRsGlobal.Read();
        EXPECT_EQ(skeleton.maximumWidth, 640);
        EXPECT_EQ(skeleton.maximumHeight, 480);
        // The near clip plane is read from the camera whose address kSceneCamera holds.
        EXPECT_FLOAT_EQ(game::members::kCameraNearClipPlane.Read(game::data::kSceneCamera.Read()), 0.9f);
        const auto globals = memory::Read<game::RwGlobals>(game::data::kRwEngineInstance.Read());
        EXPECT_FLOAT_EQ(globals.nearScreenZ, 0.0f);
        // The render-state and Im2D function pointers must be set, since the drawing test calls
        // through them.
        EXPECT_NE(globals.renderStateSet, 0u);
        EXPECT_NE(globals.im2DRenderPrimitive, 0u);
        // The present parameters used to open the device hold the width at offset 0 and the height
        // at offset 4.
        const GameAddress parameters = host::sim::FakeRenderWare::Instance().PresentParameters();
        EXPECT_EQ(memory::Read<std::uint32_t>(parameters), 640u);
        EXPECT_EQ(memory::Read<std::uint32_t>(parameters + 4), 480u);
    }

    TEST(SimRenderWare, FansAreDrawnInScreenPixelsTexturedWithTheCurrentRaster)
    {
        host::sim::MapGameMemory();
        host::sim::FakeRenderWare::Instance().Install();
        ASSERT_TRUE(game::functions::kInitialiseRenderWare.Call());
        const GameAddress deviceAddress = game::data::kD3DDevice.Read();
        const FakeDevice& device = *FakeDevice::At(deviceAddress);
        const auto globals = memory::Read<game::RwGlobals>(game::data::kRwEngineInstance.Read());

        // Creates a 2x2, 32-bit texture raster; RasterSetFromImage returns the raster itself on
        // success.
        const GameAddress raster = game::functions::kRasterCreate.Call(2, 2, 32, game::rw::kRasterTypeTexture);
        ASSERT_NE(raster, 0u);
        ASSERT_EQ(game::functions::kRasterSetFromImage.Call(raster, QuadrantImage()), raster);

        using Clear = host::sim::com::DeviceMethod<43>;
        host::code::CallMethod<Clear::Sig>(deviceAddress, 43, 0u, 0u, host::sim::d3d9_codes::kClearTarget,
                                           0xFF000000u, 1.0f, 0u);
        ASSERT_EQ(host::d3d9::slots::kBeginScene.Call(deviceAddress), 0);
        // Render-state setters return 1 on success, and the raster set here textures the fans that
        // follow.
        ASSERT_EQ(Call<types::RenderStateSet>(globals.renderStateSet, game::rw::kRenderStateTextureRaster, raster), 1);
        ASSERT_EQ(Call<types::RenderStateSet>(globals.renderStateSet, game::rw::kRenderStateTextureAddress,
                                              game::rw::kTextureAddressClamp),
                  1);
        // With white vertex colour the texture shows unchanged: the image's top-left red at (12,
        // 12), green at top right, blue at bottom left and white at bottom right. This places v =
        // 0 at the top edge, y = 10.
        EXPECT_EQ(Call<types::Im2DRenderPrimitive>(globals.im2DRenderPrimitive, game::rw::kPrimitiveTriangleFan,
                                                   Square(10, 10, 50, 50, 0xFFFFFFFF), 4),
                  1);
        // Without a raster, the vertex colour alone: 0xAARRGGBB.
        ASSERT_EQ(Call<types::RenderStateSet>(globals.renderStateSet, game::rw::kRenderStateTextureRaster, 0u), 1);
        EXPECT_EQ(Call<types::Im2DRenderPrimitive>(globals.im2DRenderPrimitive, game::rw::kPrimitiveTriangleFan,
                                                   Square(100, 200, 120, 220, 0xFF20A0E0), 4),
                  1);
        ASSERT_EQ(host::d3d9::slots::kEndScene.Call(deviceAddress), 0);
        ASSERT_EQ(host::d3d9::slots::kPresent.Call(deviceAddress, 0u, 0u, 0u, 0u), 0);

        const host::sim::png::Image& frame = *device.LastPresentedFrame();
        EXPECT_EQ(Pixel(frame, 12, 12), 0xFF0000FFu);
        EXPECT_EQ(Pixel(frame, 47, 12), 0x00FF00FFu);
        EXPECT_EQ(Pixel(frame, 12, 47), 0x0000FFFFu);
        EXPECT_EQ(Pixel(frame, 47, 47), 0xFFFFFFFFu);
        // Columns 9 and 50 stay black: the fan covers x 10 to 49, with its right edge excluded.
        EXPECT_EQ(Pixel(frame, 9, 30), 0x000000FFu);
        EXPECT_EQ(Pixel(frame, 50, 30), 0x000000FFu);
        // The untextured square shows its vertex colour 0xFF20A0E0 as 0x20A0E0FF. Row 199, just
        // above its top edge, stays black.
        EXPECT_EQ(Pixel(frame, 110, 210), 0x20A0E0FFu);
        EXPECT_EQ(Pixel(frame, 110, 199), 0x000000FFu);
    }

    TEST(SimRenderWare, OnlyRastersItMadeCanBeFilled)
    {
        host::sim::MapGameMemory();
        host::sim::FakeRenderWare::Instance().Install();
        // A zero width makes kRasterCreate return 0.
        EXPECT_EQ(game::functions::kRasterCreate.Call(0, 4, 32, 4), 0u);
        const GameAddress notARaster = memory::Allocate(64, memory::kReadWrite);
        // Memory that kRasterCreate did not make is refused with 0 instead of being filled as a
        // raster.
        EXPECT_EQ(game::functions::kRasterSetFromImage.Call(notARaster, QuadrantImage()), 0u);
    }
}
