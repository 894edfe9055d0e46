#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/GameStructures.h"
#include "Shared/Public/FunctionHook.h"
#include "Shared/Public/GameBuffer.h"
#include "Shared/Public/Singleton.h"

#include <array>
#include <filesystem>

// Replaces the game's loading screen: one full-screen PNG picture, chosen by
// the month from loading_screens.json when the client starts, and a progress
// bar drawn with Dear ImGui. The two game functions that draw the splash and
// the bar are taken over for good; the game's own are never called.
class LoadingScreen
{
    friend class Singleton<LoadingScreen>;

public:
    // Turns the chosen picture into a game raster. Called once, when the
    // rendering manager has taken over the device. Throws std::runtime_error
    // when the picture is not a ".png" name or cannot be read.
    void LoadImage();

    const std::filesystem::path& AssetPath() const noexcept
    {
        return assetPath_;
    }

    // Game folder, VELMORA, data, loading_screens.json.
    static std::filesystem::path ConfigFile();

    // Where the bar's two rectangles lie for a display of `width` by `height`
    // at `percent` loaded: the grey background, then the white fill.
    struct BarGeometry
    {
        float backgroundMin[2];
        float backgroundMax[2];
        float fillMin[2];
        float fillMax[2];
    };
    static BarGeometry Bar(float width, float height, float percent);

    static constexpr std::uint32_t kBarBackgroundColour = 0xFF606060;
    static constexpr std::uint32_t kBarFillColour = 0xFFFFFFFF;

private:
    using DrawHook = FunctionHook<decltype(game::functions::kLoadingScreenDraw)::Sig>;

    LoadingScreen() = default;
    void Initialize();
    void Terminate();

    void ChooseAsset();
    void DrawSplash();
    void DrawBar() const;

    std::filesystem::path assetPath_;
    std::array<game::RwIm2DVertex, 4> splashVertices_{};
    GameBuffer splashVerticesBuffer_;
    GameAddress splashRaster_ = 0;
    DrawHook splashHook_;
    DrawHook barHook_;
};
