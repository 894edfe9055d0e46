#pragma once

#include "Host/Public/Direct3D9.h"
#include "Host/Public/GameAddress.h"

#include <cstdint>
#include <string>
#include <vector>

// D3DX's sprite on the simulated device: an object in game memory with the 14
// slots of ID3DXSprite, drawing textures of the device into its back buffer
// in screen pixels (top-left origin).
//
// Real: AddRef, Release (the reference on the device goes at 0), GetDevice,
// Begin, Draw, Flush, End, OnLostDevice and OnResetDevice. Draw queues a
// texture, as D3DX does; Flush and End draw the queue in order, each texture
// (or its source rectangle) at its position less its centre, its texels
// multiplied by the colour, blended by alpha when Begin had
// D3DXSPRITE_ALPHABLEND and replacing what is there otherwise. Draw, Flush
// and End outside Begin and End, a nested Begin, and Begin between
// OnLostDevice and OnResetDevice are D3DERR_INVALIDCALL. Begin flags other
// than D3DXSPRITE_DONOTSAVESTATE, ALPHABLEND and DO_NOT_ADDREF_TEXTURE, and
// every other slot, throw std::logic_error.
namespace host::sim
{
    class FakeDevice;

    class FakeSprite
    {
    public:
        // A sprite made on `device` (what D3DXCreateSprite was given: the
        // device or a proxy of it), drawing into `target`'s back buffer. It
        // holds a reference on `device`. Named "sprite N".
        static FakeSprite& Create(GameAddress device, FakeDevice& target);

        // The live sprite whose object is at `address`; nullptr when there is
        // none.
        static FakeSprite* At(GameAddress address);

        // The names of the live sprites drawing into `target` that still hold
        // device objects (OnLostDevice not called), which a reset needs gone.
        static std::vector<std::string> HoldingDeviceObjects(const FakeDevice& target);

        FakeSprite(const FakeSprite&) = delete;
        FakeSprite& operator=(const FakeSprite&) = delete;

        GameAddress Address() const noexcept
        {
            return object_;
        }
        const std::string& Name() const noexcept
        {
            return name_;
        }

    private:
        FakeSprite(GameAddress device, FakeDevice& target);

        friend struct FakeSpriteMethods;

        // One Draw waiting for Flush or End: a quad in screen pixels and the
        // part of the texture it shows.
        struct Queued
        {
            GameAddress texture = 0;
            bool referenced = false;
            float left = 0;
            float top = 0;
            float right = 0;
            float bottom = 0;
            float u0 = 0;
            float v0 = 0;
            float u1 = 0;
            float v1 = 0;
            std::uint32_t colour = 0;
        };

        std::uint32_t AddRef();
        std::uint32_t Release();
        d3d9::HResult GetDevice(GameAddress out) const;
        d3d9::HResult Begin(std::uint32_t flags);
        d3d9::HResult Draw(GameAddress texture, GameAddress sourceRect, GameAddress centre, GameAddress position,
                           std::uint32_t colour);
        d3d9::HResult Flush();
        d3d9::HResult End();
        d3d9::HResult OnLostDevice();
        d3d9::HResult OnResetDevice();

        void DrawQueued(const Queued& queued) const;
        // Drops the queue and the references it holds.
        void Discard();

        GameAddress object_ = 0;
        GameAddress device_ = 0;
        FakeDevice* target_ = nullptr;
        std::uint32_t references_ = 1;
        bool begun_ = false;
        bool lost_ = false;
        std::uint32_t flags_ = 0;
        std::vector<Queued> queue_;
        std::string name_;
    };
}
