/*
 * Takes the place of the game's RenderWare start-up, camera and raster creation, and
 * loading-screen drawing. Install resets the state and defines each game function. Initialise then
 * builds the device, the present parameters and the camera, and publishes an RwGlobals whose
 * render-state and 2-D primitive pointers lead back to SetRenderState and RenderPrimitive. Rasters
 * are backed by GL textures kept in rasters_, and RenderPrimitive draws triangle fans through
 * Im2DRenderer with the current texture raster. The loading draws call through the published
 * pointers as game code does, so they need Initialise to have succeeded first.
 */
#include "Host/Sim/World/FakeRenderWare.h"

#include "Host/Public/Code.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/GameStructures.h"
#include "Host/Public/Memory.h"
#include "Host/Public/PatchSites.h"
#include "Host/Sim/Render/D3D9Codes.h"
#include "Host/Sim/Render/FakeDevice.h"
#include "Host/Sim/Render/Gl.h"
#include "Host/Sim/Render/GlContext.h"
#include "Host/Sim/Render/Im2DRenderer.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/SimHooks.h"
#include "Host/Sim/World/CallSites.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/FakeGame.h"
#include "Host/Sim/World/Process.h"
#include "Host/Sim/World/RwImage.h"

#include <algorithm>
#include <array>
#include <vector>

namespace host::sim
{
    namespace
    {
        // D3DPRESENT_PARAMETERS as the game fills it for a windowed device.
        struct D3DPresentParameters
        {
            std::uint32_t backBufferWidth;
            std::uint32_t backBufferHeight;
            std::uint32_t backBufferFormat;
            std::uint32_t backBufferCount;
            std::uint32_t multiSampleType;
            std::uint32_t multiSampleQuality;
            std::uint32_t swapEffect;
            GameAddress deviceWindow;
            std::int32_t windowed;
            std::int32_t enableAutoDepthStencil;
            std::uint32_t autoDepthStencilFormat;
            std::uint32_t flags;
            std::uint32_t refreshRate;
            std::uint32_t presentationInterval;
        };
        // Fourteen four-byte fields: 14 × 4 = 56 = 0x38.
        static_assert(sizeof(D3DPresentParameters) == 0x38);

        // RwRaster up to its size.
        struct RwRaster
        {
            GameAddress parent;
            GameAddress pixels;
            GameAddress palette;
            std::int32_t width;
            std::int32_t height;
            std::int32_t depth;
            // Bytes per row; CreateRaster sets it to width * 4, so a 100-pixel raster has a stride
            // of 400.
            std::int32_t stride;
        };

        // The camera block is zeroed, so any field the setup leaves out reads as 0.
        constexpr std::uint32_t kCameraSize = 0x100;
        // RwCameraCreate, which the game calls at 0x5BD626; the camera's
        // parent frame and its depth raster.
        constexpr GameAddress kCameraCreate = 0x7EE4F0;
        constexpr std::uint32_t kCameraParent = 0x4;
        constexpr std::uint32_t kCameraZBuffer = 0x64;
        // Size of every raster record this file allocates for cameras.
        constexpr std::uint32_t kRasterRecordSize = 0x40;

        // A raster whose first word is its parent raster (0: none).
        GameAddress MakeRaster(bool withParent)
        {
            const GameAddress raster = memory::Allocate(kRasterRecordSize, memory::kReadWrite);
            // With a parent the raster names itself as its parent, so its first word is its own
            // address.
            const GameAddress parent = withParent ? raster : 0;
            memory::Write<GameAddress>(raster, parent);
            return raster;
        }

        // RwCameraCreate, with what the scenario leaves out.
        GameAddress CreateCamera(const CameraSetup& setup)
        {
            // A camera that is not created yields 0, which Initialise treats as failure.
            if (!setup.created)
            {
                return 0;
            }
            const GameAddress camera = memory::Allocate(kCameraSize, memory::kReadWrite);
            const std::vector<std::uint8_t> zeros(kCameraSize, 0);
            memory::WriteBytes(camera, zeros.data(), zeros.size());
            if (setup.parent)
            {
                // The parent frame is a bare record; only its address is stored in the camera.
                memory::Write<GameAddress>(camera + kCameraParent, memory::Allocate(kRasterRecordSize, memory::kReadWrite));
            }
            if (setup.frameBuffer)
            {
                memory::Write<GameAddress>(camera + game::patch_sites::kCameraFrameBuffer,
                                           MakeRaster(setup.frameBufferParent));
            }
            if (setup.zBuffer)
            {
                memory::Write<GameAddress>(camera + kCameraZBuffer, MakeRaster(setup.zBufferParent));
            }
            return camera;
        }
        constexpr std::uint32_t kFormatX8R8G8B8 = 22;
        constexpr std::uint32_t kSwapEffectDiscard = 1;
        constexpr std::uint32_t kTextureAddressWrap = 1;
        // Written into the camera once the set-up hook point has been passed.
        constexpr float kNearClipPlane = 0.9f;

        // The game's own loading screen: a flat splash and a red bar, so that
        // a frame tells it from anything the client draws instead.
        constexpr std::uint32_t kSplashColour = 0xFF2A4A6A;
        constexpr std::uint32_t kBarTroughColour = 0xFF303030;
        constexpr std::uint32_t kBarColour = 0xFFD01818;

        // Four corners in fan order from the top-left. The last two values run from 0 at x0/y0 to
        // 1 at x1/y1, and z is 0 with the fourth value 1.
        std::array<game::RwIm2DVertex, 4> Rectangle(float x0, float y0, float x1, float y1, std::uint32_t colour)
        {
            return {game::RwIm2DVertex{x0, y0, 0.0f, 1.0f, colour, 0.0f, 0.0f},
                    game::RwIm2DVertex{x1, y0, 0.0f, 1.0f, colour, 1.0f, 0.0f},
                    game::RwIm2DVertex{x1, y1, 0.0f, 1.0f, colour, 1.0f, 1.0f},
                    game::RwIm2DVertex{x0, y1, 0.0f, 1.0f, colour, 0.0f, 1.0f}};
        }

        game::RwGlobals Globals()
        {
            const GameAddress instance = game::data::kRwEngineInstance.Read();
            if (instance == 0)
            {
                // The instance is only written by a successful Initialise, so a loading draw
                // before that throws.
                throw std::logic_error("RenderWare is not initialised");
            }
            return memory::Read<game::RwGlobals>(instance);
        }
    }

    FakeRenderWare& FakeRenderWare::Instance()
    {
        static FakeRenderWare renderWare;
        return renderWare;
    }

    void FakeRenderWare::Install()
    {
        // A process starts without RenderWare.
        device_ = nullptr;
        // Addresses from an earlier process are dropped along with the raster-to-texture map.
        presentParameters_ = 0;
        scratch_ = 0;
        textureRaster_ = 0;
        textureAddress_ = 0;
        rasters_.clear();
        DefineFunction(game::functions::kInitialiseRenderWare, [this] { return Initialise(); });
        DefineFunction<decltype(game::sites::kCreateCamera)::Sig>(
            kCameraCreate, [] { return CreateCamera(Process::Current().Config().screen.camera); });
        // The game's call site is rewritten to reach the camera function above, so RunCallSite
        // goes through the game's own call.
        WriteRelativeCall(game::sites::kCreateCamera.address, kCameraCreate);
        DefineFunction(game::functions::kRasterCreate,
                       [this](std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t flags) {
                           return CreateRaster(width, height, depth, flags);
                       });
        DefineFunction(game::functions::kRasterSetFromImage,
                       [this](GameAddress raster, GameAddress image) { return SetRasterFromImage(raster, image); });
        DefineFunction(game::functions::kLoadingScreenDraw, [this] { DrawLoadingScreen(); });
        DefineFunction(game::functions::kLoadingBarDraw, [this] { DrawLoadingBar(); });
    }

    std::uint32_t FakeRenderWare::RasterTexture(GameAddress raster) const
    {
        const auto found = rasters_.find(raster);
        // 0 means no texture, since glGenTextures never returns the name 0.
        return found == rasters_.end() ? 0 : found->second;
    }

    bool FakeRenderWare::Initialise()
    {
        const Screen& screen = Process::Current().Config().screen;
        // A configured failure is recorded and reported before anything is created.
        if (screen.renderWareFails)
        {
            trace::Record({{"type", "renderware"}, {"ok", false}});
            return false;
        }

        device_ = &FakeDevice::Create(screen.width, screen.height);
        // Game code finds the device through this variable.
        game::data::kD3DDevice.Write(device_->Address());

        // Only the maximum width and height change; the rest of the skeleton keeps its values.
        game::RsGlobal skeleton = game::data::kRsGlobal.Read();
        skeleton.maximumWidth = static_cast<std::int32_t>(screen.width);
        skeleton.maximumHeight = static_cast<std::int32_t>(screen.height);
        game::data::kRsGlobal.Write(skeleton);

        presentParameters_ = memory::Allocate(sizeof(D3DPresentParameters), memory::kReadWrite);
        // Windowed, one back buffer, a depth-stencil buffer, and the game's main window as the
        // device window.
        memory::Write(presentParameters_,
                      D3DPresentParameters{screen.width, screen.height, kFormatX8R8G8B8, 1, 0, 0, kSwapEffectDiscard,
                                        FakeGame::Instance().MainWindow(), 1, 1, 0, 0, 0, 0});

        // The camera is made through the game's call, then the game's code
        // passes the place where it has set the camera up.
        const GameAddress camera = RunCallSite(game::sites::kCreateCamera);
        if (camera == 0)
        {
            trace::Record({{"type", "renderware"}, {"ok", false}, {"camera", false}});
            return false;
        }
        // The register values the hook point expects after camera set-up, read from the camera, so
        // anything the setup omitted is 0.
        hooks::Registers registers{};
        registers.esi = camera;
        registers.ecx = memory::Read<GameAddress>(camera + kCameraParent);
        registers.eax = memory::Read<GameAddress>(camera + kCameraZBuffer);
        PassRegisterHookPoint(game::patch_sites::kCameraSetUp, registers);
        game::members::kCameraNearClipPlane.Write(camera, kNearClipPlane);
        game::data::kSceneCamera.Write(camera);

        game::RwGlobals globals{};
        globals.currentCamera = camera;
        globals.nearScreenZ = 0.0f;
        globals.farScreenZ = 1.0f;
        // Registered as game-callable addresses, so game code calling through RwGlobals reaches
        // SetRenderState and RenderPrimitive.
        globals.renderStateSet = code::detail::Register(
            SignatureId<game::function_types::RenderStateSet>(),
            std::function<game::function_types::RenderStateSet::Function>(
                [this](std::uint32_t state, GameAddress value) { return SetRenderState(state, value); }));
        globals.im2DRenderPrimitive = code::detail::Register(
            SignatureId<game::function_types::Im2DRenderPrimitive>(),
            std::function<game::function_types::Im2DRenderPrimitive::Function>(
                [this](std::uint32_t type, GameAddress vertices, std::int32_t count) {
                    return RenderPrimitive(type, vertices, count);
                }));
        const GameAddress instance = memory::Allocate(sizeof(game::RwGlobals), memory::kReadWrite);
        memory::Write(instance, globals);
        game::data::kRwEngineInstance.Write(instance);

        // One page of vertex scratch space for the loading draws; a four-vertex rectangle fits
        // easily.
        scratch_ = memory::Allocate(memory::kPageSize, memory::kReadWrite);
        trace::Record({{"type", "renderware"},
                       {"ok", true},
                       {"device", device_->Address()},
                       {"width", screen.width},
                       {"height", screen.height}});
        return true;
    }

    // Only the texture raster and texture addressing are kept, since RenderPrimitive reads them;
    // every state reports success.
    std::int32_t FakeRenderWare::SetRenderState(std::uint32_t state, GameAddress value)
    {
        switch (state)
        {
        case game::rw::kRenderStateTextureRaster:
            textureRaster_ = value;
            return 1;
        case game::rw::kRenderStateTextureAddress:
            textureAddress_ = value;
            return 1;
        default:
            // Other states do not change what the simulated frames show.
            return 1;
        }
    }

    std::int32_t FakeRenderWare::RenderPrimitive(std::uint32_t type, GameAddress vertices, std::int32_t count)
    {
        // Non-fans, fans of fewer than three vertices, and calls before a device exists draw
        // nothing and return 0.
        if (type != game::rw::kPrimitiveTriangleFan || count < 3 || device_ == nullptr)
        {
            // Only fans are drawn by what the simulated frames hold.
            return 0;
        }
        std::vector<game::RwIm2DVertex> fan(static_cast<std::size_t>(count));
        memory::ReadBytes(vertices, fan.data(), fan.size() * sizeof(game::RwIm2DVertex));
        std::uint32_t texture = 0;
        // A texture raster of 0 draws untextured; a raster CreateRaster never made is a hard
        // error.
        if (textureRaster_ != 0)
        {
            texture = RasterTexture(textureRaster_);
            if (texture == 0)
            {
                throw std::logic_error("RwIm2DRenderPrimitive with a texture raster RwRasterCreate did not make");
            }
        }
        device_->BindBackBuffer();
        // Wrap addressing only when the last texture-address state equals the wrap value; every
        // fan is alpha-blended.
        Im2DRenderer::Instance().DrawFan(fan, texture, textureAddress_ == kTextureAddressWrap, device_->Width(),
                                         device_->Height(), Im2DRenderer::Blending::Alpha);
        return 1;
    }

    GameAddress FakeRenderWare::CreateRaster(std::int32_t width, std::int32_t height, std::int32_t depth,
                                             std::int32_t)
    {
        // Sizes outside 1 to 8192 on either side are refused; the flags argument is ignored.
        if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        {
            return 0;
        }
        const GameAddress raster = memory::Allocate(sizeof(RwRaster), memory::kReadWrite);
        if (raster == 0)
        {
            return 0;
        }
        memory::Write(raster, RwRaster{0, 0, 0, width, height, depth, width * 4});
        GlContext::Current();
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Texture storage is reserved without pixels; SetRasterFromImage fills it later.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        rasters_[raster] = name;
        return raster;
    }

    GameAddress FakeRenderWare::SetRasterFromImage(GameAddress raster, GameAddress imageAddress)
    {
        const std::uint32_t texture = RasterTexture(raster);
        // An unknown raster or a null image fails with 0.
        if (texture == 0 || imageAddress == 0)
        {
            return 0;
        }
        const RwImage image = memory::Read<RwImage>(imageAddress);
        // Only 32-bit images with a positive size and a stride that covers a full row are taken.
        if (image.depth != 32 || image.width <= 0 || image.height <= 0 || image.stride < image.width * 4)
        {
            return 0;
        }
        // Rows are copied one at a time to drop any stride padding: a width of 10 with a stride of
        // 48 takes 40 of every 48 bytes.
        const std::size_t row = static_cast<std::size_t>(image.width) * 4;
        std::vector<std::uint8_t> pixels(row * static_cast<std::size_t>(image.height));
        for (std::int32_t y = 0; y < image.height; ++y)
        {
            memory::ReadBytes(image.pixels + static_cast<GameAddress>(y * image.stride), pixels.data() + y * row, row);
        }
        GlContext::Current();
        glBindTexture(GL_TEXTURE_2D, texture);
        // Tightly packed rows; width * 4 is always a multiple of 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // Rows top first, as the 2-D drawing's v runs down the screen.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        // The raster takes the image's size, which may differ from the size it was created with.
        RwRaster record = memory::Read<RwRaster>(raster);
        record.width = image.width;
        record.height = image.height;
        record.stride = image.width * 4;
        memory::Write(raster, record);
        return raster;
    }

    void FakeRenderWare::DrawLoadingScreen()
    {
        const game::RwGlobals globals = Globals();
        const Screen& screen = Process::Current().Config().screen;
        const auto splash = Rectangle(0.0f, 0.0f, static_cast<float>(screen.width), static_cast<float>(screen.height),
                                      kSplashColour);
        memory::WriteBytes(scratch_, splash.data(), sizeof splash);
        // Texture raster 0 makes the splash untextured.
        code::Call<game::function_types::RenderStateSet>(globals.renderStateSet, game::rw::kRenderStateTextureRaster,
                                                         0u);
        code::Call<game::function_types::Im2DRenderPrimitive>(globals.im2DRenderPrimitive,
                                                              game::rw::kPrimitiveTriangleFan, scratch_,
                                                              static_cast<std::int32_t>(splash.size()));
    }

    void FakeRenderWare::DrawLoadingBar()
    {
        const game::RwGlobals globals = Globals();
        const Screen& screen = Process::Current().Config().screen;
        // Progress is clamped to 0–100 and scaled to a fraction, so 50 gives 0.5.
        const float progress = std::clamp(game::data::kLoadingProgress.Read(), 0.0f, 100.0f) / 100.0f;
        const float width = static_cast<float>(screen.width);
        const float height = static_cast<float>(screen.height);
        // On a 1280 × 720 screen the trough spans x 128–1152 and y 612–648; at 0.5 progress the
        // red fill ends at x 640.
        const float left = width * 0.1f;
        const float right = width * 0.9f;
        const float top = height * 0.85f;
        const float bottom = height * 0.9f;
        code::Call<game::function_types::RenderStateSet>(globals.renderStateSet, game::rw::kRenderStateTextureRaster,
                                                         0u);
        // The trough is drawn first and the fill over it. Each rectangle is written to scratch_
        // just before its draw call, which reads the vertices at once, so the shared buffer can be
        // reused.
        for (const auto& bar : {Rectangle(left, top, right, bottom, kBarTroughColour),
                                Rectangle(left, top, left + (right - left) * progress, bottom, kBarColour)})
        {
            memory::WriteBytes(scratch_, bar.data(), sizeof bar);
            code::Call<game::function_types::Im2DRenderPrimitive>(globals.im2DRenderPrimitive,
                                                                  game::rw::kPrimitiveTriangleFan, scratch_,
                                                                  static_cast<std::int32_t>(bar.size()));
        }
    }
}
