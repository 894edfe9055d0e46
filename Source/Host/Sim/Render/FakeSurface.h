#pragma once

#include "Host/Public/Direct3D9.h"
#include "Host/Public/GameAddress.h"

#include <cstdint>

// The surface of level 0 of a FakeTexture: an object in game memory with the
// 17 slots of IDirect3DSurface9. It holds a reference on its texture from
// its creation until its own last reference goes.
//
// Real: AddRef, Release, GetDevice, GetDesc, LockRect and UnlockRect, which
// lock and unlock level 0 of the texture (the same buffer in game memory,
// uploaded to the GL texture on unlock). Every other slot throws
// std::logic_error.
namespace host::sim
{
    class FakeTexture;

    class FakeSurface
    {
    public:
        // A surface of `texture`'s level 0 with one reference, which adds one
        // to the texture.
        static FakeSurface& Create(FakeTexture& texture);

        // The live surface whose object is at `address`; nullptr when there
        // is none.
        static FakeSurface* At(GameAddress address);

        FakeSurface(const FakeSurface&) = delete;
        FakeSurface& operator=(const FakeSurface&) = delete;

        GameAddress Address() const noexcept
        {
            return object_;
        }

        std::uint32_t AddRef();
        // At 0 the surface goes, then its reference on the texture.
        std::uint32_t Release();

    private:
        explicit FakeSurface(FakeTexture& texture);

        friend struct FakeSurfaceMethods;

        d3d9::HResult GetDevice(GameAddress out) const;
        d3d9::HResult GetDesc(GameAddress desc) const;
        d3d9::HResult LockRect(GameAddress lockedRect, GameAddress rect, std::uint32_t flags);
        d3d9::HResult UnlockRect();

        GameAddress object_ = 0;
        FakeTexture* texture_ = nullptr;
        std::uint32_t references_ = 1;
    };
}
