#pragma once

#include "Host/Public/Direct3D9.h"
#include "Host/Public/GameAddress.h"

#include <cstdint>
#include <string>

// A Direct3D 9 texture of the simulated device: an object in game memory with
// the 22 slots of IDirect3DTexture9, backed by a GL texture. One level, format
// A8R8G8B8.
//
// Real: AddRef, Release (the GL texture goes at 0), GetDevice, GetLevelCount,
// GetLevelDesc, LockRect and UnlockRect of level 0. A lock hands out a buffer
// in game memory (bytes B, G, R, A, rows top first) that is uploaded to the
// GL texture on unlock. Every other slot throws std::logic_error.
namespace host::sim
{
    class FakeTexture
    {
    public:
        // Needs the GL context current. Named "texture N" until renamed.
        static FakeTexture& Create(GameAddress device, std::uint32_t width, std::uint32_t height);

        // The live texture whose object is at `address`, or whose GL name is
        // `glName`; nullptr when there is none.
        static FakeTexture* At(GameAddress address);
        static FakeTexture* WithGlName(std::uint32_t glName);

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
        // What traces call it: the file name of a texture loaded from a file.
        const std::string& Name() const noexcept
        {
            return name_;
        }
        void Rename(std::string name)
        {
            name_ = std::move(name);
        }

    private:
        FakeTexture(GameAddress device, std::uint32_t width, std::uint32_t height);

        friend struct FakeTextureMethods;

        std::uint32_t AddRef();
        std::uint32_t Release();
        d3d9::HResult GetDevice(GameAddress out) const;
        d3d9::HResult GetLevelDesc(std::uint32_t level, GameAddress desc) const;
        d3d9::HResult LockRect(std::uint32_t level, GameAddress lockedRect, GameAddress rect);
        d3d9::HResult UnlockRect(std::uint32_t level);

        GameAddress object_ = 0;
        GameAddress device_ = 0;
        std::uint32_t width_ = 0;
        std::uint32_t height_ = 0;
        std::uint32_t references_ = 1;
        std::uint32_t glName_ = 0;
        GameAddress pixels_ = 0;
        bool locked_ = false;
        std::string name_;
    };
}
