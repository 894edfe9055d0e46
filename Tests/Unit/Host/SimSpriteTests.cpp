/*
 * Drives the simulated Direct3D 9 device, textures, surfaces and D3DX sprite through method calls
 * on game-memory addresses, then checks their results, reference counts, presented pixels and
 * trace records. The free helpers place arguments and out slots in game memory, call interface
 * slots and read the results back. The fixture maps game memory, turns on draw tracing into a
 * per-test temporary file and creates a 64x32 device. Frame wraps a draw in clear, scene and
 * present and returns the image. Records rereads the trace. The tests cover surface description
 * and identity, blending arithmetic, call-order errors, creation limits, reference counting,
 * reset, proxy devices and draw records.
 */
#include "Host/Public/Code.h"
#include "Host/Public/Direct3D9.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/Render/D3D9Codes.h"
#include "Host/Sim/Render/DeviceMethods.h"
#include "Host/Sim/Render/FakeDevice.h"
#include "Host/Sim/Render/FakeSprite.h"
#include "Host/Sim/Render/FakeSurface.h"
#include "Host/Sim/Render/FakeTexture.h"
#include "Host/Sim/Render/Gl.h"
#include "Host/Sim/Render/TextureMethods.h"
#include "Host/Sim/Scenario/Runner.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/Process.h"
#include "Support/TempDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The way the client draws a browser: a dynamic texture in the default pool,
// rewritten through its level-0 surface, drawn full size at the top-left
// corner with D3DX's sprite.
namespace
{
    namespace memory = host::memory;
    namespace codes = host::sim::d3d9_codes;
    namespace slots = host::d3d9::slots;
    using host::d3d9::HResult;
    using host::sim::FakeDevice;
    using nlohmann::json;

    // Colour argument that leaves texels unchanged when the sprite multiplies by it, with every
    // channel 0xFF.
    constexpr std::uint32_t kWhite = 0xFFFFFFFF;

    // One pixel as the texture's memory holds it: B, G, R, A, straight alpha.
    struct Texel
    {
        std::uint8_t b;
        std::uint8_t g;
        std::uint8_t r;
        std::uint8_t a;
    };

    // A browser frame of 32x16: columns 0-7 opaque orange, 8-15 blue at
    // 128/255 alpha, 16-31 fully transparent (green that must not show).
    constexpr std::uint32_t kPageWidth = 32;
    constexpr std::uint32_t kPageHeight = 16;
    constexpr Texel kOpaque{0x20, 0x40, 0xC0, 0xFF};
    constexpr Texel kHalf{0xFF, 0x00, 0x00, 0x80};
    constexpr Texel kClear{0x00, 0xFF, 0x00, 0x00};

    // The page varies only across columns, so the row argument is ignored. Fill never asks for x
    // of 32 or more, because it stays within the surface width.
    Texel PageTexel(std::uint32_t x, std::uint32_t)
    {
        return x < 8 ? kOpaque : x < 16 ? kHalf : kClear;
    }

    // What every frame is cleared to: 0xAARRGGBB and as read back.
    constexpr std::uint32_t kBackground = 0xFF336699;
    // The same colour with alpha moved to the low byte to match Pixel's 0xRRGGBBAA order:
    // 0xFF336699 becomes 0x336699FF.
    constexpr std::uint32_t kBackgroundRgba = 0x336699FF;

    // 0xRRGGBBAA of a pixel of a presented frame.
    std::uint32_t Pixel(const host::sim::png::Image& frame, std::uint32_t x, std::uint32_t y)
    {
        // Rows are packed at four bytes per pixel, so pixel (x, y) starts at byte (y * width + x)
        // * 4. For example, (10, 2) in the 64-wide frame starts at byte 552. Probes must lie
        // inside the frame.
        const std::uint8_t* p = &frame.rgba[(static_cast<std::size_t>(y) * frame.width + x) * 4];
        // Packs R, G, B, A from high to low byte, so results compare directly with the 0xRRGGBBAA
        // constants.
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    }

    // Channels within one step of each other: blending rounds.
    ::testing::AssertionResult Near(std::uint32_t actual, std::uint32_t expected)
    {
        // Each of the four bytes is checked on its own, so being off by one in every channel still
        // passes while one channel off by two fails. For example, 0x1A34CBFF against 0x1933CCFF
        // passes.
        for (int shift = 0; shift < 32; shift += 8)
        {
            const int a = static_cast<int>((actual >> shift) & 0xFF);
            const int e = static_cast<int>((expected >> shift) & 0xFF);
            if (std::abs(a - e) > 1)
            {
                return ::testing::AssertionFailure() << fmt::format("{:#010x} is not {:#010x}", actual, expected);
            }
        }
        return ::testing::AssertionSuccess();
    }

    GameAddress Out()
    {
        // One writable slot where a called method stores an object address, which is the out
        // parameter of a create or get call.
        return memory::Allocate(sizeof(GameAddress), memory::kReadWrite);
    }

    template <typename T>
    GameAddress Place(const T& value)
    {
        // Copies the value into fresh writable game memory so its address can be passed as a
        // pointer argument.
        const GameAddress address = memory::Allocate(sizeof(T), memory::kReadWrite);
        memory::Write(address, value);
        return address;
    }

    // A method's result paired with what it wrote to its out slot. object is read back whatever
    // the result, so check result first.
    struct Created
    {
        HResult result = 0;
        GameAddress object = 0;
    };

    Created CreateTexture(GameAddress device, std::uint32_t usage, std::uint32_t pool,
                          std::uint32_t width = kPageWidth, std::uint32_t height = kPageHeight)
    {
        const GameAddress out = Out();
        // Asks for one mip level and A8R8G8B8, so texels match the Texel layout, with a zero final
        // argument. Width and height default to the 32x16 page.
        const HResult result =
            slots::kCreateTexture.Call(device, width, height, 1u, usage, codes::kFormatA8R8G8B8, pool, out, 0u);
        return {result, memory::Read<GameAddress>(out)};
    }

    Created SurfaceLevel(GameAddress texture, std::uint32_t level)
    {
        const GameAddress out = Out();
        // The level is passed through as given, so a level the one-level texture lacks reaches the
        // device, which refuses it; the order test relies on this.
        const HResult result = slots::texture::kGetSurfaceLevel.Call(texture, level, out);
        return {result, memory::Read<GameAddress>(out)};
    }

    // Locks all of the surface, writes `texel(x, y)` row by row at the pitch
    // the lock gives, unlocks.
    using TexelAt = std::function<Texel(std::uint32_t x, std::uint32_t y)>;

    ::testing::AssertionResult Fill(GameAddress surface, const TexelAt& texel)
    {
        // The lock gives only a pointer and a pitch, so width and height come from the surface's
        // own description.
        const GameAddress desc = Place(host::d3d9::SurfaceDesc{});
        if (const HResult result = slots::surface::kGetDesc.Call(surface, desc); result != codes::kOk)
        {
            return ::testing::AssertionFailure() << "GetDesc: " << codes::ResultText(result);
        }
        const auto described = memory::Read<host::d3d9::SurfaceDesc>(desc);
        const GameAddress locked = Place(host::d3d9::LockedRect{});
        // A null rectangle with no flags locks the whole surface.
        if (const HResult result = slots::surface::kLockRect.Call(surface, locked, 0u, 0u); result != codes::kOk)
        {
            return ::testing::AssertionFailure() << "LockRect: " << codes::ResultText(result);
        }
        const auto rect = memory::Read<host::d3d9::LockedRect>(locked);
        // One row buffer is reused for every row. A Texel is four bytes, so a row of the 32-wide
        // page is 128 bytes.
        std::vector<Texel> row(described.width);
        for (std::uint32_t y = 0; y < described.height; ++y)
        {
            for (std::uint32_t x = 0; x < described.width; ++x)
            {
                row[x] = texel(x, y);
            }
            // Each row starts at bits + y * pitch rather than y * width * 4, so any padding the
            // lock reports at a row's end is skipped. With a pitch of 160, row 3 would start 480
            // bytes in.
            memory::WriteBytes(rect.bits + y * static_cast<GameAddress>(rect.pitch), row.data(),
                               row.size() * sizeof(Texel));
        }
        // Unlocks only after every row is written. A failed lock returns early with nothing to
        // unlock.
        if (const HResult result = slots::surface::kUnlockRect.Call(surface); result != codes::kOk)
        {
            return ::testing::AssertionFailure() << "UnlockRect: " << codes::ResultText(result);
        }
        return ::testing::AssertionSuccess();
    }

    // A device of 64x32 with a trace of its own that records draws.
    class SimSprite : public ::testing::Test
    {
    protected:
        // The order matters. Game memory is mapped and the process configured with draw tracing
        // before the trace file opens and the 64x32 device is made, so the device starts under
        // that configuration and its records land in this test's file.
        void SetUp() override
        {
            host::sim::MapGameMemory();
            host::sim::ProcessConfig config;
            config.screen.traceDraw = true;
            host::sim::Process::Current().Configure(config, {});
            host::sim::trace::Open(dir_.Path() / "trace.jsonl");
            device_ = &FakeDevice::Create(64, 32);
        }

        void TearDown() override
        {
            // Closes the trace, then restores the default configuration, so the next test starts
            // with no open trace and no draw tracing.
            host::sim::trace::Close();
            host::sim::Process::Current().Configure({}, {});
        }

        std::vector<json> Records(const std::string& type) const
        {
            // Rereads the whole file on every call. Records written since the last call are seen,
            // and earlier ones are returned again.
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

        GameAddress Device() const
        {
            // The fake device's game-memory address, used as the object argument of device method
            // calls.
            return device_->Address();
        }

        // The browser's texture, its surface filled with the page.
        struct Page
        {
            GameAddress texture = 0;
            GameAddress surface = 0;
        };

        // Uses EXPECT because the helper returns a value. A failure is reported, but the test goes
        // on with whatever addresses came back. The caller ends up holding two references to
        // release, the texture's own and the surface's.
        Page MakePage()
        {
            const Created texture = CreateTexture(Device(), codes::kUsageDynamic, codes::kPoolDefault);
            EXPECT_EQ(texture.result, codes::kOk);
            const Created surface = SurfaceLevel(texture.object, 0);
            EXPECT_EQ(surface.result, codes::kOk);
            EXPECT_TRUE(Fill(surface.object, PageTexel));
            return {texture.object, surface.object};
        }

        GameAddress MakeSprite(GameAddress device = 0)
        {
            // A zero argument stands for the fixture's device; the proxy test passes a proxy
            // instead.
            const host::d3d9::SpriteResult sprite = host::d3d9::CreateSprite(device != 0 ? device : Device());
            EXPECT_EQ(sprite.result, codes::kOk);
            EXPECT_NE(sprite.sprite, 0u);
            return sprite.sprite;
        }

        // Clears to the background, runs `draw` inside a scene, presents.
        const host::sim::png::Image& Frame(const std::function<void()>& draw, GameAddress device = 0)
        {
            // As in MakeSprite, zero means the fixture's device.
            device = device != 0 ? device : Device();
            using Clear = host::sim::com::DeviceMethod<43>;
            // Clear through slot 43, with no rectangles, the target flag, the background colour,
            // depth 1.0 and stencil 0.
            EXPECT_EQ(
                host::code::CallMethod<Clear::Sig>(device, 43, 0u, 0u, codes::kClearTarget, kBackground, 1.0f, 0u),
                codes::kOk);
            EXPECT_EQ(slots::kBeginScene.Call(device), codes::kOk);
            // A failing ASSERT inside draw only leaves the lambda, so the scene is still ended and
            // the frame still presented.
            draw();
            EXPECT_EQ(slots::kEndScene.Call(device), codes::kOk);
            EXPECT_EQ(slots::kPresent.Call(device, 0u, 0u, 0u, 0u), codes::kOk);
            // The frame is read from the fixture's device even when another address was drawn on.
            // This is how the proxy test sees what reached the device behind the proxy.
            return *device_->LastPresentedFrame();
        }

        // Holds the trace file. It is declared before device_ and exists from construction, before
        // SetUp opens the trace in it.
        TempDir dir_;
        FakeDevice* device_ = nullptr;
    };

    TEST_F(SimSprite, TheLevelZeroSurfaceDescribesTheDynamicTextureAndIsOneObject)
    {
        // A size other than the page's 32x16 shows the description comes from this texture.
        const Created texture = CreateTexture(Device(), codes::kUsageDynamic, codes::kPoolDefault, 40, 24);
        ASSERT_EQ(texture.result, codes::kOk);
        const Created surface = SurfaceLevel(texture.object, 0);
        ASSERT_EQ(surface.result, codes::kOk);
        // The returned address must resolve to a fake surface object.
        ASSERT_NE(host::sim::FakeSurface::At(surface.object), nullptr);

        const GameAddress desc = Place(host::d3d9::SurfaceDesc{});
        ASSERT_EQ(slots::surface::kGetDesc.Call(surface.object, desc), codes::kOk);
        const auto described = memory::Read<host::d3d9::SurfaceDesc>(desc);
        EXPECT_EQ(described.format, codes::kFormatA8R8G8B8);
        EXPECT_EQ(described.type, codes::kResourceSurface);
        EXPECT_EQ(described.usage, codes::kUsageDynamic);
        EXPECT_EQ(described.pool, codes::kPoolDefault);
        EXPECT_EQ(described.width, 40u);
        EXPECT_EQ(described.height, 24u);

        // Asked again, the same surface with another reference.
        const Created again = SurfaceLevel(texture.object, 0);
        ASSERT_EQ(again.result, codes::kOk);
        // Release returning 1 means the second call added exactly one reference to the same
        // object, and the first one is still held.
        EXPECT_EQ(again.object, surface.object);
        EXPECT_EQ(slots::kRelease.Call(again.object), 1u);

        // Its device is the texture's, with a reference for the caller.
        const GameAddress out = Out();
        // Slot 3 on the surface fills out with a device address.
        ASSERT_EQ((host::code::CallMethod<host::Stdcall<HResult(GameAddress, GameAddress)>>(surface.object, 3, out)),
                  codes::kOk);
        EXPECT_EQ(memory::Read<GameAddress>(out), Device());
        // The device then held the fixture's reference plus the one just added, so releasing the
        // added one leaves 1.
        EXPECT_EQ(slots::kRelease.Call(Device()), 1u);

        // The surface keeps the texture alive. Releasing the texture's own reference leaves 1, and
        // only the surface's release reaches 0 and frees both.
        EXPECT_EQ(host::d3d9::Release(texture.object), 1u);
        EXPECT_EQ(host::d3d9::Release(surface.object), 0u);
    }

    // Where each part of the page lands and what it becomes over the
    // background (0x33, 0x66, 0x99).
    struct Probe
    {
        std::uint32_t x;
        std::uint32_t y;
        // 0xRRGGBBAA
        std::uint32_t expected;
    };

    // One Draw call: the Begin flags, the optional source rectangle, centre and position (null
    // pointers when empty), the colour as 0xAARRGGBB, and the pixels to check.
    struct DrawCase
    {
        const char* what;
        std::uint32_t flags;
        std::optional<host::d3d9::Rect> source;
        std::optional<host::d3d9::Vector3> centre;
        std::optional<host::d3d9::Vector3> position;
        std::uint32_t colour;
        std::vector<Probe> probes;
    };

    // For the placed case the top-left corner is position minus centre, (20 - 4, 10 - 2) = (16,
    // 8). The 32x16 texture then covers x 16 to 47 and y 8 to 23, and its first strip ends at (23,
    // 23).
    TEST_F(SimSprite, DrawnPagesBlendTheirStraightAlphaOverTheFrameAsD3dxDoes)
    {
        // Worked numbers with a = 128/255 ≈ 0.502. The half strip gives R 0x33 * 0.498 = 25
        // (0x19), G 0x66 * 0.498 = 51 (0x33), and B 255 * 0.502 + 153 * 0.498 = 204 (0xCC). Colour
        // 0xFF808080 halves orange 0xC0, 0x40, 0x20 to 0x60, 0x20, 0x10. Colour alpha 0x80 blends
        // orange at 0.502, giving R 192 * 0.502 + 51 * 0.498 = 122 (0x7A), G 83 (0x53) and B 92
        // (0x5C).
        const std::vector<DrawCase> cases = {
            {"the client's draw: whole texture, top-left, alpha blended",
             host::d3d9::kSpriteAlphaBlend,
             std::nullopt,
             std::nullopt,
             std::nullopt,
             kWhite,
             {
                 {2, 2, 0xC04020FF},        // opaque: the texel
                 {7, 15, 0xC04020FF},       // the texture's last row
                 {10, 2, 0x1933CCFF},       // 128/255 blue: 0*a + 0x33*(1-a), 0x66*(1-a), 0xFF*a + 0x99*(1-a)
                 {20, 2, kBackgroundRgba},  // alpha 0: the background, not the green
                 {31, 15, kBackgroundRgba}, // ditto, the last texel
                 {32, 2, kBackgroundRgba},  // right of the texture
                 {2, 16, kBackgroundRgba},  // below it
             }},
            {"without alpha blending the texels replace the frame, alpha and all",
             0,
             std::nullopt,
             std::nullopt,
             std::nullopt,
             kWhite,
             {{2, 2, 0xC04020FF}, {10, 2, 0x0000FF80}, {20, 2, 0x00FF0000}, {32, 2, kBackgroundRgba}}},
            {"position less centre places it; the colour multiplies the texels",
             host::d3d9::kSpriteAlphaBlend,
             std::nullopt,
             host::d3d9::Vector3{4, 2, 0},
             host::d3d9::Vector3{20, 10, 0},
             0xFF808080,
             {
                 {16, 8, 0x602010FF},       // orange at 128/255
                 {23, 23, 0x602010FF},      // the first strip's last pixel
                 {15, 8, kBackgroundRgba},  // left of it
                 {16, 7, kBackgroundRgba},  // above it
                 {16, 24, kBackgroundRgba}, // below it
             }},
            {"the colour's alpha scales the texels' alpha",
             host::d3d9::kSpriteAlphaBlend,
             std::nullopt,
             std::nullopt,
             std::nullopt,
             0x80FFFFFF,
             {{2, 2, 0x7A535CFF}, {20, 2, kBackgroundRgba}}},
            {"a source rectangle draws that part of the texture at the position",
             host::d3d9::kSpriteAlphaBlend,
             host::d3d9::Rect{8, 0, 16, 16},
             std::nullopt,
             std::nullopt,
             kWhite,
             {{0, 0, 0x1933CCFF}, {7, 15, 0x1933CCFF}, {8, 0, kBackgroundRgba}}},
        };

        // One page texture and one sprite serve every case. Each Frame clears to the background
        // first, so no case sees an earlier case's drawing.
        const auto [texture, surface] = MakePage();
        const GameAddress sprite = MakeSprite();
        for (const DrawCase& draw : cases)
        {
            SCOPED_TRACE(draw.what);
            // Turns an empty optional into a null pointer argument, and a present one into the
            // address of a copy in game memory.
            const auto optional = [](const auto& value) { return value ? Place(*value) : GameAddress{0}; };
            const host::sim::png::Image& frame = Frame([&] {
                ASSERT_EQ(slots::sprite::kBegin.Call(sprite, draw.flags), codes::kOk);
                ASSERT_EQ(slots::sprite::kDraw.Call(sprite, texture, optional(draw.source), optional(draw.centre),
                                                    optional(draw.position), draw.colour),
                          codes::kOk);
                ASSERT_EQ(slots::sprite::kEnd.Call(sprite), codes::kOk);
            });
            for (const Probe& probe : draw.probes)
            {
                EXPECT_TRUE(Near(Pixel(frame, probe.x, probe.y), probe.expected)) << probe.x << ", " << probe.y;
            }
        }
        // The sprite's count ends at 0. The texture keeps 1 because the surface from MakePage
        // still holds it, and the surface's own release then frees both.
        EXPECT_EQ(host::d3d9::Release(sprite), 0u);
        EXPECT_EQ(host::d3d9::Release(texture), 1u);
        EXPECT_EQ(host::d3d9::Release(surface), 0u);
    }

    TEST_F(SimSprite, CallsOutOfOrderOrOfLevelsTheTextureLacksAreInvalid)
    {
        const auto [texture, surface] = MakePage();
        // Usage 0 in the default pool, a texture that is not dynamic, whose surface is expected to
        // refuse a lock.
        const Created fixed = CreateTexture(Device(), 0, codes::kPoolDefault);
        ASSERT_EQ(fixed.result, codes::kOk);
        const Created fixedSurface = SurfaceLevel(fixed.object, 0);
        ASSERT_EQ(fixedSurface.result, codes::kOk);
        const GameAddress sprite = MakeSprite();
        // One lock-result slot shared by every lock attempt below.
        const GameAddress locked = Place(host::d3d9::LockedRect{});
        using LockLevel = host::sim::com::TextureMethod<19>;
        using UnlockLevel = host::sim::com::TextureMethod<20>;

        struct Step
        {
            const char* what;
            std::function<HResult()> call;
            HResult expected;
        };
        // In this order: each step sees what the ones before it did.
        const std::vector<Step> steps = {
            {"the surface of level 1", [&] { return SurfaceLevel(texture, 1).result; }, codes::kInvalidCall},
            {"a lock of level 1",
             [&] { return host::code::CallMethod<LockLevel::Sig>(texture, 19, 1u, locked, 0u, 0u); },
             codes::kInvalidCall},
            {"an unlock of level 1 while level 0 is locked",
             [&] {
                 // This step locks level 0 itself. The later "a second lock" step then meets a
                 // locked surface, and "the unlock" has something to unlock.
                 EXPECT_EQ(slots::surface::kLockRect.Call(surface, locked, 0u, 0u), codes::kOk);
                 // Texture slot 20 takes a level; level 1 does not exist on this one-level
                 // texture.
                 return host::code::CallMethod<UnlockLevel::Sig>(texture, 20, 1u);
             },
             codes::kInvalidCall},
            {"a second lock", [&] { return slots::surface::kLockRect.Call(surface, locked, 0u, 0u); },
             codes::kInvalidCall},
            {"the unlock", [&] { return slots::surface::kUnlockRect.Call(surface); }, codes::kOk},
            {"an unlock of what is not locked", [&] { return slots::surface::kUnlockRect.Call(surface); },
             codes::kInvalidCall},
            {"a lock of a texture in video memory that is not dynamic",
             [&] { return slots::surface::kLockRect.Call(fixedSurface.object, locked, 0u, 0u); }, codes::kInvalidCall},
            {"Draw before Begin", [&] { return slots::sprite::kDraw.Call(sprite, texture, 0u, 0u, 0u, kWhite); },
             codes::kInvalidCall},
            {"Flush before Begin", [&] { return slots::sprite::kFlush.Call(sprite); }, codes::kInvalidCall},
            {"End before Begin", [&] { return slots::sprite::kEnd.Call(sprite); }, codes::kInvalidCall},
            {"Begin", [&] { return slots::sprite::kBegin.Call(sprite, host::d3d9::kSpriteAlphaBlend); }, codes::kOk},
            {"Begin inside Begin", [&] { return slots::sprite::kBegin.Call(sprite, 0u); }, codes::kInvalidCall},
            {"Draw of no texture", [&] { return slots::sprite::kDraw.Call(sprite, 0u, 0u, 0u, 0u, kWhite); },
             codes::kInvalidCall},
            {"End", [&] { return slots::sprite::kEnd.Call(sprite); }, codes::kOk},
            {"Draw after End", [&] { return slots::sprite::kDraw.Call(sprite, texture, 0u, 0u, 0u, kWhite); },
             codes::kInvalidCall},
        };
        // Steps run in table order, and a wrong result does not stop the run, so later steps still
        // report.
        for (const Step& step : steps)
        {
            EXPECT_EQ(step.call(), step.expected) << step.what;
        }

        // What the simulated sprite does not draw ends the run, saying so.
        EXPECT_THROW(slots::sprite::kBegin.Call(sprite, 0x4u), std::logic_error) << "object space";
        // A failed Begin left the sprite able to begin.
        EXPECT_EQ(slots::sprite::kBegin.Call(sprite, 0u), codes::kOk);
        // Ends the sprite just begun, so it is idle when released.
        EXPECT_EQ(slots::sprite::kEnd.Call(sprite), codes::kOk);

        EXPECT_EQ(host::d3d9::Release(sprite), 0u);
        // Counts are not checked here; each of the four objects gets one release.
        for (const GameAddress object : {texture, surface, fixed.object, fixedSurface.object})
        {
            host::d3d9::Release(object);
        }
        // With their texture and surface references released, both default-pool textures are gone
        // and the device lists none.
        EXPECT_EQ(host::sim::FakeTexture::InDefaultPool(Device()), std::vector<std::string>{});
    }

    TEST_F(SimSprite, TexturesOfUsagesAndPoolsItCannotKeepAreInvalidCalls)
    {
        struct Case
        {
            std::uint32_t usage;
            std::uint32_t pool;
            HResult expected;
        };
        // Local values for a usage and a pool the codes namespace does not name; both are expected
        // to be refused.
        constexpr std::uint32_t kUsageRenderTarget = 0x1;
        constexpr std::uint32_t kPoolSystemMemory = 2;
        // Each request stands alone. A created texture is released at once and must reach 0, since
        // no surface was taken from it.
        for (const Case& request : {Case{codes::kUsageDynamic, codes::kPoolDefault, codes::kOk},
                                    Case{0, codes::kPoolDefault, codes::kOk}, Case{0, codes::kPoolManaged, codes::kOk},
                                    // Direct3D refuses a dynamic texture the runtime manages.
                                    Case{codes::kUsageDynamic, codes::kPoolManaged, codes::kInvalidCall},
                                    Case{kUsageRenderTarget, codes::kPoolDefault, codes::kInvalidCall},
                                    Case{0, kPoolSystemMemory, codes::kInvalidCall}})
        {
            const Created texture = CreateTexture(Device(), request.usage, request.pool);
            EXPECT_EQ(texture.result, request.expected) << "usage " << request.usage << ", pool " << request.pool;
            if (texture.result == codes::kOk)
            {
                EXPECT_EQ(host::d3d9::Release(texture.object), 0u);
            }
        }
    }

    TEST_F(SimSprite, TheSurfaceHoldsItsTextureTheSpriteItsDeviceAndQueuedTexturesUntilDrawn)
    {
        const GameAddress device = Device();
        const GameAddress sprite = MakeSprite();
        // The game's reference and the sprite's.
        EXPECT_EQ(slots::kAddRef.Call(device), 3u);
        EXPECT_EQ(slots::kRelease.Call(device), 2u);

        const auto [texture, surface] = MakePage();
        // The GL name is saved now because once the last reference goes, FakeTexture::At no longer
        // finds the texture to ask.
        const std::uint32_t glName = host::sim::FakeTexture::At(texture)->GlName();
        ASSERT_EQ(slots::sprite::kBegin.Call(sprite, host::d3d9::kSpriteAlphaBlend), codes::kOk);
        ASSERT_EQ(slots::sprite::kDraw.Call(sprite, texture, 0u, 0u, 0u, kWhite), codes::kOk);
        // Its own, the surface's and the queued draw's.
        EXPECT_EQ(slots::kAddRef.Call(texture), 4u);
        EXPECT_EQ(slots::kRelease.Call(texture), 3u);
        // End draws the queue and drops the queued draw's reference, so the probe that follows
        // sees 3 and the count returns to 2.
        ASSERT_EQ(slots::sprite::kEnd.Call(sprite), codes::kOk);
        EXPECT_EQ(slots::kAddRef.Call(texture), 3u);
        EXPECT_EQ(slots::kRelease.Call(texture), 2u);

        // The client's order before a reset: sprite, texture, surface.
        EXPECT_EQ(host::d3d9::Release(sprite), 0u);
        EXPECT_EQ(host::sim::FakeSprite::At(sprite), nullptr);
        // With the sprite gone, the device is back to the fixture's single reference.
        EXPECT_EQ(slots::kAddRef.Call(device), 2u);
        EXPECT_EQ(slots::kRelease.Call(device), 1u);

        // Releasing the texture's own reference leaves the surface's, so the object and its GL
        // texture stay.
        EXPECT_EQ(host::d3d9::Release(texture), 1u);
        EXPECT_NE(host::sim::FakeTexture::At(texture), nullptr);
        EXPECT_EQ(glIsTexture(glName), GL_TRUE);
        // The surface's release frees the surface and, with it, the texture and its GL name.
        EXPECT_EQ(host::d3d9::Release(surface), 0u);
        EXPECT_EQ(host::sim::FakeSurface::At(surface), nullptr);
        EXPECT_EQ(host::sim::FakeTexture::At(texture), nullptr);
        EXPECT_EQ(glIsTexture(glName), GL_FALSE);
    }

    TEST_F(SimSprite, AResetWaitsForVideoMemoryObjectsToBeLetGoAndTheSpriteDrawsAgainAfterIt)
    {
        const GameAddress device = Device();
        const GameAddress sprite = MakeSprite();
        Page page = MakePage();
        // A managed texture, which the reset below does not need released.
        const Created managed = CreateTexture(device, 0, codes::kPoolManaged);
        ASSERT_EQ(managed.result, codes::kOk);
        const std::string textureName = host::sim::FakeTexture::At(page.texture)->Name();
        const std::string spriteName = host::sim::FakeSprite::At(sprite)->Name();
        // Fourteen 32-bit fields: the first two are the 64x32 size, and aggregate initialisation
        // zeroes the rest.
        const GameAddress parameters = Place(std::array<std::uint32_t, 14>{64, 32});

        // Refused while the page's dynamic default-pool texture and the sprite are still held.
        EXPECT_EQ(slots::kReset.Call(device, parameters), codes::kInvalidCall);
        // After OnLostDevice the sprite no longer blocks a reset, but it refuses Begin until
        // OnResetDevice.
        ASSERT_EQ(slots::sprite::kOnLostDevice.Call(sprite), codes::kOk);
        EXPECT_EQ(slots::sprite::kBegin.Call(sprite, 0u), codes::kInvalidCall) << "a lost sprite does not begin";
        // Still refused, because the page texture is held.
        EXPECT_EQ(slots::kReset.Call(device, parameters), codes::kInvalidCall);

        EXPECT_EQ(host::d3d9::Release(page.texture), 1u);
        EXPECT_EQ(host::d3d9::Release(page.surface), 0u);
        EXPECT_EQ(slots::kReset.Call(device, parameters), codes::kOk) << "the managed texture stays";

        // One trace record per Reset call, in call order.
        const std::vector<json> resets = Records("reset");
        ASSERT_EQ(resets.size(), 3u);
        // The first reset's result is recorded as hex text, and its unreleased list names the
        // texture, then the sprite.
        EXPECT_EQ(resets[0]["result"], "0x8876086c");
        EXPECT_EQ(resets[0]["unreleased"], json({textureName, spriteName}));
        // After OnLostDevice only the texture is listed, and the managed texture is never listed.
        EXPECT_EQ(resets[1]["unreleased"], json({textureName}));
        EXPECT_EQ(resets[2]["result"], "0x00000000");

        // Made again after the reset, the page draws as before.
        ASSERT_EQ(slots::sprite::kOnResetDevice.Call(sprite), codes::kOk);
        page = MakePage();
        const host::sim::png::Image& frame = Frame([&] {
            ASSERT_EQ(slots::sprite::kBegin.Call(sprite, host::d3d9::kSpriteAlphaBlend), codes::kOk);
            ASSERT_EQ(slots::sprite::kDraw.Call(sprite, page.texture, 0u, 0u, 0u, kWhite), codes::kOk);
            ASSERT_EQ(slots::sprite::kEnd.Call(sprite), codes::kOk);
        });
        // The same pixels as the first draw case: opaque orange and the half-alpha blend.
        EXPECT_TRUE(Near(Pixel(frame, 2, 2), 0xC04020FF));
        EXPECT_TRUE(Near(Pixel(frame, 10, 2), 0x1933CCFF));
        EXPECT_EQ(host::d3d9::Release(sprite), 0u);
        EXPECT_EQ(host::d3d9::Release(page.texture), 1u);
        EXPECT_EQ(host::d3d9::Release(page.surface), 0u);
        EXPECT_EQ(host::d3d9::Release(managed.object), 0u);
    }

    TEST_F(SimSprite, ASpriteMadeOnTheProxyDrawsIntoTheDeviceBehindIt)
    {
        // A proxy in front of the fixture's device, with a default-constructed second argument.
        const GameAddress proxy = host::d3d9::CreateDeviceProxy(Device(), {});
        const GameAddress sprite = MakeSprite(proxy);
        const GameAddress out = Out();
        // Slot 3 on the sprite fills out with a device address.
        ASSERT_EQ((host::code::CallMethod<host::Stdcall<HResult(GameAddress, GameAddress)>>(sprite, 3, out)),
                  codes::kOk);
        EXPECT_EQ(memory::Read<GameAddress>(out), proxy) << "GetDevice gives what the sprite was made on";
        // Slot 3 added a reference to the proxy, and releasing that one leaves 2.
        EXPECT_EQ(slots::kRelease.Call(proxy), 2u);

        const auto [texture, surface] = MakePage();
        // Clear, scene and present go through the proxy, while the frame is read from the device
        // behind it.
        const host::sim::png::Image& frame = Frame(
            [&] {
                ASSERT_EQ(slots::sprite::kBegin.Call(sprite, host::d3d9::kSpriteAlphaBlend), codes::kOk);
                ASSERT_EQ(slots::sprite::kDraw.Call(sprite, texture, 0u, 0u, 0u, kWhite), codes::kOk);
                ASSERT_EQ(slots::sprite::kEnd.Call(sprite), codes::kOk);
            },
            proxy);
        EXPECT_TRUE(Near(Pixel(frame, 2, 2), 0xC04020FF));

        // Nothing to draw on is a failure the client can log.
        for (const GameAddress notADevice : {GameAddress{0}, texture})
        {
            // Both a null address and a texture address give a failed result and no sprite.
            const host::d3d9::SpriteResult refused = host::d3d9::CreateSprite(notADevice);
            EXPECT_TRUE(host::d3d9::Failed(refused.result)) << notADevice;
            EXPECT_EQ(refused.sprite, 0u) << notADevice;
        }
        EXPECT_EQ(host::d3d9::Release(sprite), 0u);
        EXPECT_EQ(host::d3d9::Release(texture), 1u);
        EXPECT_EQ(host::d3d9::Release(surface), 0u);
    }

    TEST_F(SimSprite, EachDrawnSpriteIsADrawRecordWithItsTextureAndBoundsWhenItIsDrawn)
    {
        const auto [texture, surface] = MakePage();
        const GameAddress sprite = MakeSprite();
        ASSERT_EQ(slots::sprite::kBegin.Call(sprite, host::d3d9::kSpriteAlphaBlend), codes::kOk);
        // Drawn at (5, 6) with colour 0x80FF0000: alpha 0x80, full red.
        ASSERT_EQ(slots::sprite::kDraw.Call(sprite, texture, 0u, 0u, Place(host::d3d9::Vector3{5, 6, 0}), 0x80FF0000u),
                  codes::kOk);
        EXPECT_TRUE(Records("draw").empty()) << "queued until Flush or End";
        // Flush writes the queued draw, so End finds nothing left and exactly one record results.
        ASSERT_EQ(slots::sprite::kFlush.Call(sprite), codes::kOk);
        ASSERT_EQ(slots::sprite::kEnd.Call(sprite), codes::kOk);

        const std::vector<json> draws = Records("draw");
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0]["texture"], host::sim::FakeTexture::At(texture)->Name());
        // Bounds are left, top, right, bottom. The position plus the 32x16 page gives 5 + 32 = 37
        // and 6 + 16 = 22.
        EXPECT_EQ(draws[0]["bounds"], json({5.0, 6.0, 37.0, 22.0}));
        EXPECT_EQ(draws[0]["sprite"], host::sim::FakeSprite::At(sprite)->Name());
        // The 0xAARRGGBB colour 0x80FF0000 is written as #RRGGBBAA, #FF000080.
        EXPECT_EQ(draws[0]["colour"], "#FF000080");
        // Reflects the alpha-blend flag given to Begin. No window is recorded for this draw on the
        // fixture's device.
        EXPECT_EQ(draws[0]["alpha_blend"], true);
        EXPECT_EQ(draws[0]["window"], nullptr);
        EXPECT_EQ(host::d3d9::Release(sprite), 0u);
        EXPECT_EQ(host::d3d9::Release(texture), 1u);
        EXPECT_EQ(host::d3d9::Release(surface), 0u);
    }
}
