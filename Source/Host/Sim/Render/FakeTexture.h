#pragma once

#include "Host/Public/Direct3D9.h"
#include "Host/Public/GameAddress.h"

#include <cstdint>
#include <string>
#include <vector>

// A Direct3D 9 texture of the simulated device: an object in game memory with
// the 22 slots of IDirect3DTexture9, backed by a GL texture. One level, format
// A8R8G8B8, usage 0 or D3DUSAGE_DYNAMIC, pool D3DPOOL_DEFAULT or
// D3DPOOL_MANAGED.
//
// Real: AddRef, Release (the GL texture goes at 0), GetDevice, GetLevelCount,
// GetLevelDesc, GetSurfaceLevel, LockRect and UnlockRect of level 0. A lock
// hands out a buffer in game memory (bytes B, G, R, A, rows top first) that
// is uploaded to the GL texture on unlock; as on Direct3D, a texture in the
// default pool is lockable only when it is dynamic. Level 0's surface
// (FakeSurface) is one object, made on first request, holding a reference on
// the texture while it lives. Every other slot throws std::logic_error.
namespace host::sim
{
    class FakeSurface;

    class FakeTexture
    {
    public:
        // Needs the GL context current. Named "texture N" until renamed.
        static FakeTexture& Create(GameAddress device, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t usage, std::uint32_t pool);

        // The live texture whose object is at `address`, or whose GL name is
        // `glName`; nullptr when there is none.
        static FakeTexture* At(GameAddress address);
        static FakeTexture* WithGlName(std::uint32_t glName);

        // The names of the live textures of `device` in the default pool,
        // which a reset of the device needs gone.
        static std::vector<std::string> InDefaultPool(GameAddress device);

        FakeTexture(const FakeTexture&) = delete;
        FakeTexture& operator=(const FakeTexture&) = delete;

        GameAddress Address() const noexcept
        {
            return object_;
        }
        std::uint32_t GlName() const noexcept
        {
            return glName_;
        }
        std::uint32_t Width() const noexcept
        {
            return width_;
        }
        std::uint32_t Height() const noexcept
        {
            return height_;
        }
        std::uint32_t Usage() const noexcept
        {
            return usage_;
        }
        std::uint32_t Pool() const noexcept
        {
            return pool_;
        }
        GameAddress Device() const noexcept
        {
            return device_;
        }
        // What traces call it: the file name of a texture loaded from a file.
        const std::string& Name() const noexcept
        {
            return name_;
        }
        void Rename(std::string name)
        {
            name_ = std::move(name);
        }

        // IUnknown's counting, for the objects that hold a texture (its
        // surface, a sprite drawing it).
        std::uint32_t AddRef();
        std::uint32_t Release();

    private:
        FakeTexture(GameAddress device, std::uint32_t width, std::uint32_t height, std::uint32_t usage,
                    std::uint32_t pool);

        friend struct FakeTextureMethods;
        friend class FakeSurface;

        d3d9::HResult GetDevice(GameAddress out) const;
        d3d9::HResult GetLevelDesc(std::uint32_t level, GameAddress desc) const;
        d3d9::HResult GetSurfaceLevel(std::uint32_t level, GameAddress out);
        d3d9::HResult LockRect(std::uint32_t level, GameAddress lockedRect, GameAddress rect);
        d3d9::HResult UnlockRect(std::uint32_t level);
        // The surface's last reference went.
        void ForgetSurface() noexcept
        {
            surface_ = nullptr;
        }

        GameAddress object_ = 0;
        GameAddress device_ = 0;
        std::uint32_t width_ = 0;
        std::uint32_t height_ = 0;
        std::uint32_t usage_ = 0;
        std::uint32_t pool_ = 0;
        std::uint32_t references_ = 1;
        std::uint32_t glName_ = 0;
        GameAddress pixels_ = 0;
        bool locked_ = false;
        FakeSurface* surface_ = nullptr;
        std::string name_;
    };
}
