#pragma once

#include "Host/Public/GameStructures.h"

#include <cstdint>
#include <span>

// Immediate 2-D drawing on the simulated device, RenderWare's and D3DX's
// sprites: vertices in back-buffer pixels (top-left origin), colour
// 0xAARRGGBB, optionally textured (the texels multiplied by the colour),
// drawn into whatever framebuffer is bound.
namespace host::sim
{
    class Im2DRenderer
    {
    public:
        enum class Blending
        {
            // src * srcAlpha + dst * (1 - srcAlpha)
            Alpha,
            // the source replaces what is there, alpha included
            None,
        };

        // The renderer of the process's GL context (made current).
        static Im2DRenderer& Instance();

        // Draws a triangle fan over a target of width x height pixels;
        // `texture` is a GL texture name or 0 for colour only; `wrap`
        // repeats the texture instead of clamping it.
        void DrawFan(std::span<const game::RwIm2DVertex> vertices, std::uint32_t texture, bool wrap,
                     std::uint32_t width, std::uint32_t height, Blending blending);

        Im2DRenderer(const Im2DRenderer&) = delete;
        Im2DRenderer& operator=(const Im2DRenderer&) = delete;

    private:
        Im2DRenderer();

        std::uint32_t program_ = 0;
        std::uint32_t vertexArray_ = 0;
        std::uint32_t buffer_ = 0;
        std::int32_t screenUniform_ = -1;
        std::int32_t texturedUniform_ = -1;
        std::int32_t samplerUniform_ = -1;
    };
}
