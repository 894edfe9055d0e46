/*
 * Replaces the game's loading splash and bar. Initialize installs two hooks whose handlers never
 * call the game's originals, and it fixes the picture's path from the config. LoadImage later
 * turns that file into a game raster held in splashRaster_. DrawSplash binds that raster on every
 * call to paint a full-screen quad, while DrawBar draws the progress bar into ImGui's foreground
 * list. A config that cannot be read or chosen from goes to the crash handler.
 */
#include "Client/Private/LoadingScreen.h"

#include "Client/Private/Crashes/CrashHandler.h"
#include "Client/Private/Paths.h"
#include "Client/Private/Rendering/LoadingScreenVariants.h"
#include "Host/Public/Clock.h"
#include "Host/Public/Code.h"
#include "Host/Public/Files.h"
#include "Host/Public/Memory.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/String.h"

#include <imgui.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <stdexcept>
#include <string>

namespace
{
    constexpr const char* kOnlyPng = "Only PNG files are accepted as loading screen images";
    constexpr const char* kUnreadable = "Failed to read loading screen image";
    // Added to both ends of every texture coordinate; on a picture 2048 texels wide it moves the
    // sample point by two texels.
    constexpr float kTexelShift = 1.0f / 1024.0f;

    // A zero-terminated text in game memory for as long as it lives.
    class GameText
    {
    public:
        explicit GameText(const std::string& text)
        {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.c_str());
            // The terminator from c_str is copied too, hence size() + 1: "a.png" takes six bytes.
            address_ = buffer_.Assign({bytes, text.size() + 1});
        }
        GameAddress Address() const noexcept
        {
            return address_;
        }

    private:
        GameBuffer buffer_;
        GameAddress address_ = 0;
    };

    void SetRenderState(const game::RwGlobals& rw, std::uint32_t state, GameAddress value)
    {
        // The engine's render-state setter is reached through the function pointer held in its
        // globals.
        host::code::Call<game::function_types::RenderStateSet>(rw.renderStateSet, state, value);
    }
}

std::filesystem::path LoadingScreen::ConfigFile()
{
    return Paths::GetDataDirectory() / "loading_screens.json";
}

void LoadingScreen::Initialize()
{
    splashHook_.SetTarget(game::functions::kLoadingScreenDraw);
    // The handlers ignore the original, so the game's own splash and bar drawing never runs.
    splashHook_.SetHandler([this](DrawHook::Original) { DrawSplash(); });
    splashHook_.Install();
    barHook_.SetTarget(game::functions::kLoadingBarDraw);
    barHook_.SetHandler([this](DrawHook::Original) { DrawBar(); });
    barHook_.Install();

    // The path is fixed here, before LoadImage reads it.
    ChooseAsset();
}

void LoadingScreen::Terminate()
{
    splashHook_.Remove();
}

void LoadingScreen::ChooseAsset()
{
    try
    {
        const nlohmann::json root = nlohmann::json::parse(host::files::ReadFileContent(ConfigFile()));
        const std::string asset = ChooseLoadingScreenAsset(root, host::clock::LocalNow().month);
        // The config names the picture relative to the assets folder.
        assetPath_ = Paths::GetAssetsDirectory() / host::files::PathFromText(asset);
    }
    catch (const std::exception& error)
    {
        LOG_CRITICAL("Failed to read loading screens config: {}", error.what());
        // A missing or malformed config is logged and handed to the crash handler rather than
        // falling back to the game's picture.
        CrashHandler::ManualCrash("Failed to read loading screens config");
    }
}

void LoadingScreen::LoadImage()
{
    LOG_DEBUG("Loading loading screen from: {}", Paths::ToUtf8(assetPath_));
    // The game's reader takes a path in the ANSI code page.
    const std::string path = String(assetPath_.u16string()).ToString(Encoding::Ansi);
    // Only the last four characters are compared; a name shorter than four characters fails at
    // once.
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".png") != 0)
    {
        LOG_CRITICAL("{}", kOnlyPng);
        throw std::runtime_error(kOnlyPng);
    }

    // The game's reader takes the path by game address, so the text is copied into game memory and
    // kept until this function returns.
    const GameText pathText(path);
    const GameAddress image = game::functions::kReadPng.Call(pathText.Address());
    // A zero address from the reader is taken as a failed read.
    if (image == 0)
    {
        LOG_CRITICAL("{}", kUnreadable);
        throw std::runtime_error(kUnreadable);
    }

    // Width, height, depth and format, as the game reports them for a texture.
    GameBuffer format;
    // Sixteen zeroed bytes hold the four 32-bit out-values at offsets 0, 4, 8 and 12, which the
    // game writes and field() reads back.
    const GameAddress fields = format.Assign(std::array<std::uint8_t, 16>{});
    game::functions::kImageFindRasterFormat.Call(image, game::rw::kRasterTypeTexture, fields, fields + 4, fields + 8,
                                                 fields + 12);
    const auto field = [&](GameAddress offset) { return host::memory::Read<std::int32_t>(fields + offset); };
    const GameAddress raster = game::functions::kRasterCreate.Call(field(0), field(4), field(8), field(12));
    game::functions::kRasterSetFromImage.Call(raster, image);
    // The pixels now live in the raster, so the decoded image is freed; splashRaster_ is set only
    // after every step has succeeded.
    game::functions::kImageDestroy.Call(image);
    splashRaster_ = raster;
}

void LoadingScreen::DrawSplash()
{
    // The engine globals are read afresh on every draw.
    const auto rw = host::memory::Read<game::RwGlobals>(game::data::kRwEngineInstance.Read());
    // Clamping keeps coordinates just past 1.0 from wrapping to the opposite edge.
    SetRenderState(rw, game::rw::kRenderStateTextureAddress, game::rw::kTextureAddressClamp);

    const game::RsGlobal skeleton = game::data::kRsGlobal.Read();
    const auto width = static_cast<float>(skeleton.maximumWidth);
    const auto height = static_cast<float>(skeleton.maximumHeight);
    const float z = rw.nearScreenZ;
    // rhw is the reciprocal of the scene camera's near clip plane, paired with the engine's
    // near-screen z.
    const float rhw = 1.0f / game::members::kCameraNearClipPlane.Read(game::data::kSceneCamera.Read());

    // Every texture coordinate is shifted by 1/1024, whatever the size.
    constexpr float kNear = kTexelShift;
    constexpr float kFar = 1.0f + kTexelShift;
    constexpr std::uint32_t kWhite = 0xFFFFFFFF;
    // The corners run in order around the rectangle, making one triangle fan: at 1280 by 720 the
    // quad spans (0, 0) to (1280, 720), with u and v running from 1/1024 to 1 + 1/1024.
    splashVertices_ = {{
        {0.0f, 0.0f, z, rhw, kWhite, kNear, kNear},
        {width, 0.0f, z, rhw, kWhite, kFar, kNear},
        {width, height, z, rhw, kWhite, kFar, kFar},
        {0.0f, height, z, rhw, kWhite, kNear, kFar},
    }};
    std::array<std::uint8_t, sizeof(splashVertices_)> bytes{};
    std::memcpy(bytes.data(), splashVertices_.data(), bytes.size());
    // The engine reads the vertices by address, so they are first copied byte for byte into game
    // memory.
    const GameAddress vertices = splashVerticesBuffer_.Assign(bytes);

    SetRenderState(rw, game::rw::kRenderStateTextureRaster, splashRaster_);
    host::code::Call<game::function_types::Im2DRenderPrimitive>(rw.im2DRenderPrimitive, game::rw::kPrimitiveTriangleFan,
                                                               vertices, static_cast<std::int32_t>(splashVertices_.size()));
    // Unbinding afterwards keeps later 2D drawing from picking up the splash texture.
    SetRenderState(rw, game::rw::kRenderStateTextureRaster, 0);
}

LoadingScreen::BarGeometry LoadingScreen::Bar(float width, float height, float percent)
{
    // Fractions of the display: at 1280 by 720 the bar starts at x 100, is 360 wide and runs from
    // y 675 to 686.25.
    const float x0 = width * 0.078125f;
    const float barWidth = width * 0.28125f;
    const float y0 = height - height * 0.0625f;
    const float y1 = y0 + height * 0.015625f;
    // The background is the bar grown by 3 pixels on each side, (97, 672) to (463, 689.25) in that
    // example; the fill's right edge moves with percent, so 50 puts it at x 280.
    return BarGeometry{{x0 - 3.0f, y0 - 3.0f},
                       {x0 + barWidth + 3.0f, y1 + 3.0f},
                       {x0, y0},
                       {x0 + percent / 100.0f * barWidth, y1}};
}

void LoadingScreen::DrawBar() const
{
    if (ImGui::GetCurrentContext() == nullptr)
    {
        // The device has not been taken over yet: there is no frame to draw in.
        return;
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // percent is the game's loading progress, read as 0 to 100.
    const BarGeometry bar = Bar(display.x, display.y, game::data::kLoadingProgress.Read());
    ImDrawList* drawList = ImGui::GetForegroundDrawList();
    drawList->AddRectFilled({bar.backgroundMin[0], bar.backgroundMin[1]}, {bar.backgroundMax[0], bar.backgroundMax[1]},
                            kBarBackgroundColour);
    drawList->AddRectFilled({bar.fillMin[0], bar.fillMin[1]}, {bar.fillMax[0], bar.fillMax[1]}, kBarFillColour);
}
