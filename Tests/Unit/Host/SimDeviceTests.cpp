/*
 * Drives the simulated Direct3D 9 device through the calls game code would make, either by slot
 * number through CallMethod or through the public slot helpers. It then checks the results in game
 * memory, in the presented frame and in the OpenGL textures behind the fakes. Small helpers build
 * the argument blocks those calls read from game memory: clear rectangles, present parameters and
 * a texture out-slot. Each test creates its own FakeDevice after the fixture maps game memory.
 * Most tests keep the order the device enforces: clear, an optional BeginScene/EndScene pair, then
 * Present, after which LastPresentedFrame holds the read-back image. Failures are checked by their
 * result code or by a thrown logic_error.
 */
#include "Host/Public/Code.h"
#include "Host/Public/Direct3D9.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/Render/D3D9Codes.h"
#include "Host/Sim/Render/DeviceMethods.h"
#include "Host/Sim/Render/FakeDevice.h"
#include "Host/Sim/Render/FakeTexture.h"
#include "Host/Sim/Render/Gl.h"
#include "Host/Sim/Render/TextureMethods.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <vector>

namespace
{
    namespace memory = host::memory;
    namespace codes = host::sim::d3d9_codes;
    using host::code::CallMethod;
    using host::d3d9::HResult;
    using host::sim::FakeDevice;
    using host::sim::com::DeviceMethod;
    using host::sim::com::TextureMethod;

    // 0xRRGGBBAA of a pixel of a read-back frame.
    std::uint32_t Pixel(const host::sim::png::Image& frame, std::uint32_t x, std::uint32_t y)
    {
        // Frames hold four bytes per pixel with rows top first, so pixel (x, y) starts at byte (y
        // * width + x) * 4. The size_t cast makes the index arithmetic run in size_t.
        const std::uint8_t* p = &frame.rgba[(static_cast<std::size_t>(y) * frame.width + x) * 4];
        // Packs the R, G, B and A bytes most significant first, so bytes FF 00 00 FF read as
        // 0xFF0000FF. Clear colours are given as 0xAARRGGBB, so a clear with 0xFF336699 reads back
        // as 0x336699FF.
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    }

    // Clears through device slot 43, with only the target flag set, Z 1.0 and stencil 0. It clears
    // the whole target when rects is empty, otherwise just the listed rectangles.
    HResult Clear(GameAddress device, std::uint32_t colour, std::vector<std::array<std::int32_t, 4>> rects = {})
    {
        // A zero count with a null rectangle address clears the whole target, as the first Clear
        // in the first test shows at (63, 31).
        GameAddress rectsAddress = 0;
        if (!rects.empty())
        {
            // Each rectangle is four int32 values, 16 bytes, copied into game memory because the
            // device reads its arguments from game addresses.
            rectsAddress = memory::Allocate(rects.size() * 16, memory::kReadWrite);
            memory::WriteBytes(rectsAddress, rects.data(), rects.size() * 16);
        }
        return CallMethod<DeviceMethod<43>::Sig>(device, 43, static_cast<std::uint32_t>(rects.size()), rectsAddress,
                                                  codes::kClearTarget, colour, 1.0f, 0u);
    }

    HResult Present(GameAddress device)
    {
        // Present with all four arguments zero shows the whole back buffer and makes it available
        // through LastPresentedFrame.
        return host::d3d9::slots::kPresent.Call(device, 0u, 0u, 0u, 0u);
    }

    GameAddress PresentParameters(std::uint32_t width, std::uint32_t height)
    {
        // Only the width at offset 0 and the height at offset 4 are written in the 0x38-byte
        // block; Reset takes the new back-buffer size from these two fields.
        const GameAddress parameters = memory::Allocate(0x38, memory::kReadWrite);
        memory::Write<std::uint32_t>(parameters, width);
        memory::Write<std::uint32_t>(parameters + 4, height);
        return parameters;
    }

    class SimDevice : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Game memory is mapped before any device is created, since the device, its arguments
            // and its textures all live at game addresses.
            host::sim::MapGameMemory();
        }
    };

    TEST_F(SimDevice, PresentReadsBackWhatClearDrewTopRowFirst)
    {
        FakeDevice& device = FakeDevice::Create(64, 32);
        const GameAddress address = device.Address();
        // A fresh device has presented nothing; the single Present below produces a frame, and
        // FramesPresented counts it.
        EXPECT_EQ(device.LastPresentedFrame(), std::nullopt);

        ASSERT_EQ(Clear(address, 0xFF336699), codes::kOk);
        // A red block in the top-left corner, D3DRECT {x1, y1, x2, y2}.
        ASSERT_EQ(Clear(address, 0xFFFF0000, {{0, 0, 8, 4}}), codes::kOk);
        ASSERT_EQ(Present(address), codes::kOk);

        const auto& frame = device.LastPresentedFrame();
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->width, 64u);
        EXPECT_EQ(frame->height, 32u);
        // The rectangle {0, 0, 8, 4} covers x 0..7 and y 0..3, with right and bottom edges
        // excluded, so (8, 3) and (7, 4) keep the background. Red at row 0 shows the frame is
        // stored top row first.
        EXPECT_EQ(Pixel(*frame, 0, 0), 0xFF0000FFu);
        EXPECT_EQ(Pixel(*frame, 7, 3), 0xFF0000FFu);
        EXPECT_EQ(Pixel(*frame, 8, 3), 0x336699FFu);
        EXPECT_EQ(Pixel(*frame, 7, 4), 0x336699FFu);
        EXPECT_EQ(Pixel(*frame, 63, 31), 0x336699FFu);
        EXPECT_EQ(device.FramesPresented(), 1u);
    }

    TEST_F(SimDevice, SceneCallsOutOfOrderAreInvalidAsOnDirect3D)
    {
        const GameAddress device = FakeDevice::Create(16, 16).Address();
        using host::d3d9::slots::kBeginScene;
        using host::d3d9::slots::kEndScene;

        // Each of these is refused with an invalid call: EndScene before any BeginScene, a second
        // BeginScene, and Present or Reset while a scene is open. After EndScene closes the scene,
        // a further EndScene is refused and Present succeeds.
        EXPECT_EQ(kEndScene.Call(device), codes::kInvalidCall);
        EXPECT_EQ(kBeginScene.Call(device), codes::kOk);
        EXPECT_EQ(kBeginScene.Call(device), codes::kInvalidCall);
        EXPECT_EQ(Present(device), codes::kInvalidCall);
        EXPECT_EQ(host::d3d9::slots::kReset.Call(device, PresentParameters(8, 8)), codes::kInvalidCall);
        EXPECT_EQ(kEndScene.Call(device), codes::kOk);
        EXPECT_EQ(kEndScene.Call(device), codes::kInvalidCall);
        EXPECT_EQ(Present(device), codes::kOk);
    }

    TEST_F(SimDevice, ResetTakesTheNewBackBufferSizeOrRefusesAndKeepsEverything)
    {
        FakeDevice& device = FakeDevice::Create(32, 16);
        const GameAddress address = device.Address();
        ASSERT_EQ(Clear(address, 0xFF00FF00), codes::kOk);
        ASSERT_EQ(Present(address), codes::kOk);

        // RefuseResets makes Reset fail with out-of-memory, and the size and the last presented
        // frame must come through that failure unchanged.
        device.RefuseResets(true);
        EXPECT_EQ(host::d3d9::slots::kReset.Call(address, PresentParameters(100, 50)), codes::kOutOfMemory);
        EXPECT_EQ(device.Width(), 32u);
        EXPECT_EQ(device.Height(), 16u);
        ASSERT_TRUE(device.LastPresentedFrame().has_value());
        EXPECT_EQ(device.LastPresentedFrame()->width, 32u);

        device.RefuseResets(false);
        // An accepted Reset takes 100x50 from the block. The clear then covers the far corner (99,
        // 49), where 0xFF0000FF reads back as 0x0000FFFF.
        EXPECT_EQ(host::d3d9::slots::kReset.Call(address, PresentParameters(100, 50)), codes::kOk);
        EXPECT_EQ(device.Width(), 100u);
        EXPECT_EQ(device.Height(), 50u);
        ASSERT_EQ(Clear(address, 0xFF0000FF), codes::kOk);
        ASSERT_EQ(Present(address), codes::kOk);
        EXPECT_EQ(device.LastPresentedFrame()->width, 100u);
        EXPECT_EQ(Pixel(*device.LastPresentedFrame(), 99, 49), 0x0000FFFFu);
    }

    TEST_F(SimDevice, MethodsItDoesNotSimulateThrowNamingThemselves)
    {
        const GameAddress device = FakeDevice::Create(8, 8).Address();
        try
        {
            // Slot 81 is not simulated, so the call throws logic_error with a message naming the
            // interface and method instead of returning.
            CallMethod<DeviceMethod<81>::Sig>(device, 81, 4u, 0u, 2u);
            FAIL() << "DrawPrimitive returned";
        }
        catch (const std::logic_error& error)
        {
            EXPECT_STREQ(error.what(), "IDirect3DDevice9::DrawPrimitive is not simulated");
        }
        // Slot 80 is also unsimulated; only the exception type is checked here.
        EXPECT_THROW(CallMethod<DeviceMethod<80>::Sig>(device, 80), std::logic_error);
    }

    TEST_F(SimDevice, TheDeviceCountsReferences)
    {
        const GameAddress device = FakeDevice::Create(8, 8).Address();
        // A new device holds one reference, so AddRef gives 2 and two Releases bring the count to
        // 0. A Release beyond that throws logic_error instead of returning a count.
        EXPECT_EQ(host::d3d9::slots::kAddRef.Call(device), 2u);
        EXPECT_EQ(host::d3d9::slots::kRelease.Call(device), 1u);
        EXPECT_EQ(host::d3d9::slots::kRelease.Call(device), 0u);
        EXPECT_THROW(host::d3d9::slots::kRelease.Call(device), std::logic_error);
    }

    // Creates a single-level, usage-0, managed A8R8G8B8 texture through device slot 23, which
    // writes the new texture's address into a 4-byte out slot. The result code is copied to
    // *result when a pointer is given.
    GameAddress CreateTexture(GameAddress device, std::uint32_t width, std::uint32_t height, HResult* result = nullptr)
    {
        const GameAddress out = memory::Allocate(4, memory::kReadWrite);
        const HResult created = CallMethod<DeviceMethod<23>::Sig>(device, 23, width, height, 1u, 0u,
                                                                  codes::kFormatA8R8G8B8, codes::kPoolManaged, out, 0u);
        if (result != nullptr)
        {
            *result = created;
        }
        // The out slot is read whatever the result, so callers that need a valid texture check
        // *result first.
        return memory::Read<GameAddress>(out);
    }

    TEST_F(SimDevice, ATextureLockedWrittenAndUnlockedHoldsThePixelsInTheGlTexture)
    {
        const GameAddress device = FakeDevice::Create(8, 8).Address();
        HResult created = 0;
        const GameAddress texture = CreateTexture(device, 3, 2, &created);
        ASSERT_EQ(created, codes::kOk);
        // FakeTexture::At maps a game address back to the simulated texture, which exposes its
        // OpenGL name.
        const host::sim::FakeTexture* fake = host::sim::FakeTexture::At(texture);
        ASSERT_NE(fake, nullptr);

        const GameAddress desc = memory::Allocate(32, memory::kReadWrite);
        // Slot 17 fills a 32-byte description of level 0, with the format at offset 0, the width
        // at 24 and the height at 28. Level 1 is refused because only one level was created, and
        // slot 13 reports that single level.
        ASSERT_EQ(CallMethod<TextureMethod<17>::Sig>(texture, 17, 0u, desc), codes::kOk);
        EXPECT_EQ(memory::Read<std::uint32_t>(desc), codes::kFormatA8R8G8B8);
        EXPECT_EQ(memory::Read<std::uint32_t>(desc + 24), 3u);
        EXPECT_EQ(memory::Read<std::uint32_t>(desc + 28), 2u);
        EXPECT_EQ(CallMethod<TextureMethod<17>::Sig>(texture, 17, 1u, desc), codes::kInvalidCall);
        EXPECT_EQ(CallMethod<TextureMethod<13>::Sig>(texture, 13), 1u);

        const GameAddress locked = memory::Allocate(8, memory::kReadWrite);
        // Locking level 0 fills an 8-byte locked rectangle: the row pitch at offset 0 and the
        // pixel address at offset 4. A second lock before unlocking is refused.
        ASSERT_EQ(CallMethod<TextureMethod<19>::Sig>(texture, 19, 0u, locked, 0u, 0u), codes::kOk);
        EXPECT_EQ(CallMethod<TextureMethod<19>::Sig>(texture, 19, 0u, locked, 0u, 0u), codes::kInvalidCall);
        const auto pitch = memory::Read<std::int32_t>(locked);
        const auto bits = memory::Read<GameAddress>(locked + 4);
        // A pitch of 12 is 3 pixels of 4 bytes each with no row padding, which the offsets written
        // below rely on.
        ASSERT_EQ(pitch, 12);
        // Bytes B, G, R, A: the second row's last pixel is translucent red.
        for (std::uint32_t i = 0; i < 6; ++i)
        {
            const std::array<std::uint8_t, 4> bgra{static_cast<std::uint8_t>(i), 0x10, 0x20, 0xFF};
            // Pixel i goes to row i / 3 and column i % 3; for example i = 4 lands at 12 + 4 = byte
            // 16.
            memory::WriteBytes(bits + (i / 3) * 12 + (i % 3) * 4, bgra.data(), 4);
        }
        const std::array<std::uint8_t, 4> red{0x00, 0x00, 0xFF, 0x80};
        // Byte 12 + 8 = 20 is row 1, column 2, the last pixel, overwriting what the loop put
        // there.
        memory::WriteBytes(bits + 12 + 8, red.data(), 4);
        // Unlocking uploads the written bytes to the OpenGL texture with B and R swapped. A second
        // unlock with no lock held is refused.
        ASSERT_EQ(CallMethod<TextureMethod<20>::Sig>(texture, 20, 0u), codes::kOk);
        EXPECT_EQ(CallMethod<TextureMethod<20>::Sig>(texture, 20, 0u), codes::kInvalidCall);

        std::vector<std::uint8_t> rgba(3 * 2 * 4);
        glBindTexture(GL_TEXTURE_2D, fake->GlName());
        // Pack alignment 1 makes glGetTexImage write the 3-pixel rows back to back into the
        // 24-byte buffer.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // Pixel 0 was written as B=0, G=0x10, R=0x20, A=0xFF and reads back as RGBA 20 10 00 FF.
        // Pixel 1 differs only by its B of 1.
        EXPECT_EQ((std::vector<std::uint8_t>(rgba.begin(), rgba.begin() + 4)),
                  (std::vector<std::uint8_t>{0x20, 0x10, 0x00, 0xFF}));
        EXPECT_EQ((std::vector<std::uint8_t>(rgba.begin() + 4, rgba.begin() + 8)),
                  (std::vector<std::uint8_t>{0x20, 0x10, 0x01, 0xFF}));
        // Bytes 20..23 are the last pixel, the translucent red written as BGRA 00 00 FF 80.
        EXPECT_EQ((std::vector<std::uint8_t>(rgba.begin() + 20, rgba.end())),
                  (std::vector<std::uint8_t>{0xFF, 0x00, 0x00, 0x80}));

        // The GL name is saved first, because after the last Release the fake can no longer be
        // asked for it.
        const std::uint32_t glName = fake->GlName();
        // Slot 1 adds a reference, raising the count to 2.
        EXPECT_EQ(CallMethod<TextureMethod<1>::Sig>(texture, 1), 2u);
        EXPECT_EQ(host::d3d9::Release(texture), 1u);
        // With one reference left the GL texture still exists. The last Release removes the fake,
        // so At returns null, and deletes its GL texture.
        EXPECT_EQ(glIsTexture(glName), GL_TRUE);
        EXPECT_EQ(host::d3d9::Release(texture), 0u);
        EXPECT_EQ(host::sim::FakeTexture::At(texture), nullptr);
        EXPECT_EQ(glIsTexture(glName), GL_FALSE);
    }

    TEST_F(SimDevice, TexturesItCannotMakeAreInvalidCalls)
    {
        const GameAddress device = FakeDevice::Create(8, 8).Address();
        const GameAddress out = memory::Allocate(4, memory::kReadWrite);
        struct Case
        {
            std::uint32_t width;
            std::uint32_t height;
            std::uint32_t format;
            GameAddress out;
        };
        // Each case breaks one rule: a zero width, a format other than A8R8G8B8, a null out
        // address, or a width of 9000. Every case must be refused with an invalid call.
        for (const Case& bad : {Case{0, 4, codes::kFormatA8R8G8B8, out}, Case{4, 4, 22, out},
                                Case{4, 4, codes::kFormatA8R8G8B8, 0}, Case{9000, 4, codes::kFormatA8R8G8B8, out}})
        {
            // The streamed size and format identify which case failed.
            EXPECT_EQ(CallMethod<DeviceMethod<23>::Sig>(device, 23, bad.width, bad.height, 1u, 0u, bad.format,
                                                        codes::kPoolManaged, bad.out, 0u),
                      codes::kInvalidCall)
                << bad.width << "x" << bad.height << " format " << bad.format;
        }
    }

    TEST_F(SimDevice, TexturesFromFilesHoldTheDecodedPixelsAndFailuresSayWhy)
    {
        const GameAddress device = FakeDevice::Create(8, 8).Address();
        const TempDir dir;
        // 2x1: opaque orange, half-transparent blue (RGBA).
        const host::sim::png::Image picture{2, 1, {0xFF, 0x80, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x80}};
        // Writes a valid PNG through the png module, plus a broken.png holding plain text that is
        // not a picture.
        ASSERT_TRUE(host::sim::png::Write(dir.Path() / "pic.png", picture));
        std::ofstream(dir.Path() / "broken.png") << "not a picture";

        // CreateTextureFromFile takes a UTF-16 path and returns both a result code and the texture
        // address.
        const host::d3d9::TextureResult loaded =
            host::d3d9::CreateTextureFromFile(device, (dir.Path() / "pic.png").u16string());
        ASSERT_EQ(loaded.result, codes::kOk);
        const host::sim::FakeTexture* texture = host::sim::FakeTexture::At(loaded.texture);
        ASSERT_NE(texture, nullptr);
        // The texture is named after the file name alone, without its directory.
        EXPECT_EQ(texture->Name(), "pic.png");
        EXPECT_EQ(texture->Width(), 2u);
        EXPECT_EQ(texture->Height(), 1u);
        std::vector<std::uint8_t> rgba(8);
        glBindTexture(GL_TEXTURE_2D, texture->GlName());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // The decoded RGBA bytes reach the GL texture unchanged, including the 0x80 alpha.
        EXPECT_EQ(rgba, picture.rgba);
        // A loaded texture holds one reference, so a single Release frees it.
        EXPECT_EQ(host::d3d9::Release(loaded.texture), 0u);

        struct Failure
        {
            const char* file;
            HResult result;
        };
        // A missing file and an undecodable one fail with distinct codes, and neither leaves a
        // texture address.
        for (const Failure& failure : {Failure{"missing.png", codes::kFileNotFound}, Failure{"broken.png", codes::kInvalidData}})
        {
            const host::d3d9::TextureResult result =
                host::d3d9::CreateTextureFromFile(device, (dir.Path() / failure.file).u16string());
            EXPECT_EQ(result.result, failure.result) << failure.file;
            EXPECT_EQ(result.texture, 0u) << failure.file;
        }
    }
}
