#pragma once

#include "Host/Public/GameAddress.h"

#include <cstdint>
#include <map>

// The game's RenderWare as far as the simulated process needs it: the
// initialisation that opens the device, RenderWare's global state with its
// 2-D drawing functions, rasters, and the game's own loading screen drawn
// with them.
namespace host::sim
{
    class FakeDevice;

    class FakeRenderWare
    {
    public:
        static FakeRenderWare& Instance();

        // Places RenderWare initialisation, the raster functions and the
        // loading-screen functions at their addresses, RenderWare not yet
        // initialised.
        void Install();

        // The present parameters the game keeps for its device (what it
        // resets with); 0 before initialisation.
        GameAddress PresentParameters() const noexcept
        {
            return presentParameters_;
        }

        // The device initialisation created; nullptr before.
        FakeDevice* Device() const noexcept
        {
            return device_;
        }

        // The GL texture of a raster made by RwRasterCreate; 0 for any other
        // address.
        std::uint32_t RasterTexture(GameAddress raster) const;

    private:
        bool Initialise();
        std::int32_t SetRenderState(std::uint32_t state, GameAddress value);
        std::int32_t RenderPrimitive(std::uint32_t type, GameAddress vertices, std::int32_t count);
        GameAddress CreateRaster(std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t flags);
        GameAddress SetRasterFromImage(GameAddress raster, GameAddress image);
        void DrawLoadingScreen();
        void DrawLoadingBar();

        FakeDevice* device_ = nullptr;
        GameAddress presentParameters_ = 0;
        // Where the game's own drawing keeps its vertices.
        GameAddress scratch_ = 0;
        std::map<GameAddress, std::uint32_t> rasters_;
        GameAddress textureRaster_ = 0;
        std::uint32_t textureAddress_ = 0;
    };
}
