/*
 * Simulates Direct3D 9 textures of one level. Each FakeTexture is an object in game memory reached
 * through a shared method table, together with a pixel buffer in game memory and a GL texture of
 * the same size. A mutex-guarded registry owns every live texture by its game address and counts
 * creations for default names. LockRect hands the game a pointer into the buffer, and UnlockRect
 * copies the whole buffer to the GL texture, so writes reach GL only at unlock. Release at zero
 * deletes the GL texture, frees both game-memory blocks and erases the registry entry, which
 * destroys the C++ object.
 */
#include "Host/Sim/Render/FakeTexture.h"

#include "Host/Public/Memory.h"
#include "Host/Sim/Render/D3D9Codes.h"
#include "Host/Sim/Render/FakeSurface.h"
#include "Host/Sim/Render/Gl.h"
#include "Host/Sim/Render/GlContext.h"
#include "Host/Sim/Render/TextureMethods.h"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace host::sim
{
    namespace
    {
        using namespace d3d9_codes;

        // `created` only ever grows, so no name is reused after a texture is released; `table`
        // stays 0 until the first texture builds it.
        struct Textures
        {
            std::mutex mutex;
            std::map<GameAddress, std::unique_ptr<FakeTexture>> live;
            std::uint32_t created = 0;
            GameAddress table = 0;
        };

        Textures& All()
        {
            static Textures textures;
            return textures;
        }

        // An address that is not a live texture throws std::logic_error with the address in hex,
        // so no slot acts on a released texture.
        FakeTexture& Texture(GameAddress object)
        {
            FakeTexture* texture = FakeTexture::At(object);
            if (texture == nullptr)
            {
                throw std::logic_error(fmt::format("{:#010x} is not a live texture of the simulated device", object));
            }
            return *texture;
        }
    }

    // The method table all textures share; each method finds its texture by
    // the object it is called on.
    struct FakeTextureMethods
    {
        static GameAddress Table()
        {
            using com::Texture9;
            // Slots 1, 2, 3, 13, 17, 18, 19 and 20 get handlers; every other slot gets
            // RegisterNotSimulated.
            return com::PlaceTable(com::MakeTable<Texture9>([]<std::uint32_t Slot>(
                                                               std::integral_constant<std::uint32_t, Slot>) {
                if constexpr (Slot == 1)
                {
                    return com::RegisterMethod<Texture9, Slot>([](GameAddress self) { return Texture(self).AddRef(); });
                }
                else if constexpr (Slot == 2)
                {
                    return com::RegisterMethod<Texture9, Slot>(
                        [](GameAddress self) { return Texture(self).Release(); });
                }
                else if constexpr (Slot == 3)
                {
                    return com::RegisterMethod<Texture9, Slot>(
                        [](GameAddress self, GameAddress out) { return Texture(self).GetDevice(out); });
                }
                else if constexpr (Slot == 13)
                {
                    // GetLevelCount
                    return com::RegisterMethod<Texture9, Slot>([](GameAddress self) -> std::uint32_t {
                        // Called only to check `self`: a dead address throws here instead of
                        // reporting a level count.
                        Texture(self);
                        return 1;
                    });
                }
                else if constexpr (Slot == 17)
                {
                    return com::RegisterMethod<Texture9, Slot>([](GameAddress self, std::uint32_t level,
                                                                  GameAddress desc) {
                        return Texture(self).GetLevelDesc(level, desc);
                    });
                }
                else if constexpr (Slot == 18)
                {
                    return com::RegisterMethod<Texture9, Slot>(
                        [](GameAddress self, std::uint32_t level, GameAddress out) {
                            return Texture(self).GetSurfaceLevel(level, out);
                        });
                }
                else if constexpr (Slot == 19)
                {
                    return com::RegisterMethod<Texture9, Slot>([](GameAddress self, std::uint32_t level,
                                                                  GameAddress locked, GameAddress rect, std::uint32_t) {
                        return Texture(self).LockRect(level, locked, rect);
                    });
                }
                else if constexpr (Slot == 20)
                {
                    return com::RegisterMethod<Texture9, Slot>(
                        [](GameAddress self, std::uint32_t level) { return Texture(self).UnlockRect(level); });
                }
                else
                {
                    return com::RegisterNotSimulated<Texture9, Slot>();
                }
            }));
        }
    };

    FakeTexture& FakeTexture::Create(GameAddress device, std::uint32_t width, std::uint32_t height,
                                     std::uint32_t usage, std::uint32_t pool)
    {
        std::unique_ptr<FakeTexture> texture(new FakeTexture(device, width, height, usage, pool));
        FakeTexture& created = *texture;
        Textures& textures = All();
        std::lock_guard lock(textures.mutex);
        // Incremented under the lock, so the first texture is "texture 1" and concurrent creations
        // get distinct numbers.
        created.name_ = fmt::format("texture {}", ++textures.created);
        textures.live.emplace(created.object_, std::move(texture));
        return created;
    }

    FakeTexture* FakeTexture::At(GameAddress address)
    {
        Textures& textures = All();
        std::lock_guard lock(textures.mutex);
        const auto found = textures.live.find(address);
        return found == textures.live.end() ? nullptr : found->second.get();
    }

    // A linear scan of every live texture under the lock; it returns the first match, or nullptr.
    FakeTexture* FakeTexture::WithGlName(std::uint32_t glName)
    {
        Textures& textures = All();
        std::lock_guard lock(textures.mutex);
        for (const auto& [address, texture] : textures.live)
        {
            if (texture->glName_ == glName)
            {
                return texture.get();
            }
        }
        return nullptr;
    }

    // Matches both the device and the default pool, so managed textures and other devices'
    // textures are never listed.
    std::vector<std::string> FakeTexture::InDefaultPool(GameAddress device)
    {
        Textures& textures = All();
        std::lock_guard lock(textures.mutex);
        std::vector<std::string> names;
        for (const auto& [address, texture] : textures.live)
        {
            if (texture->device_ == device && texture->pool_ == kPoolDefault)
            {
                names.push_back(texture->name_);
            }
        }
        return names;
    }

    FakeTexture::FakeTexture(GameAddress device, std::uint32_t width, std::uint32_t height, std::uint32_t usage,
                             std::uint32_t pool)
        : device_(device), width_(width), height_(height), usage_(usage), pool_(pool)
    {
        // Called before any GL work, as Release and UnlockRect also do.
        GlContext::Current();
        {
            Textures& textures = All();
            std::lock_guard lock(textures.mutex);
            if (textures.table == 0)
            {
                textures.table = FakeTextureMethods::Table();
            }
            // The table is built lazily under the registry lock and shared by every texture.
            object_ = com::PlaceObject(textures.table, 16);
        }
        // Four bytes per texel, computed in size_t: a 256 by 128 texture takes 131072 bytes.
        pixels_ = memory::Allocate(static_cast<std::size_t>(width) * height * 4, memory::kReadWrite);
        if (pixels_ == 0)
        {
            // The object never reached the registry, so freeing it here leaves nothing behind
            // before the throw.
            memory::Free(object_);
            throw std::runtime_error("the simulated process is out of memory for a texture");
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        glName_ = name;
        glBindTexture(GL_TEXTURE_2D, name);
        // Linear filtering, with edges clamped so that sampling near a border never wraps to the
        // opposite side.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A new texture is transparent black, as its zeroed lock buffer says.
        const std::vector<std::uint8_t> zero(static_cast<std::size_t>(width) * height * 4, 0);
        // Unpack state is set on every upload: with 4-byte texels, alignment 4 always fits the
        // rows, and row length 0 means a row is exactly `width` texels.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // GL_BGRA with GL_UNSIGNED_BYTE reads bytes in the order B, G, R, A, the order the lock
        // buffer hands the game.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, zero.data());
    }

    std::uint32_t FakeTexture::AddRef()
    {
        return ++references_;
    }

    std::uint32_t FakeTexture::Release()
    {
        const std::uint32_t left = --references_;
        if (left != 0)
        {
            return left;
        }
        // The GL texture is deleted and both game blocks are freed before the registry entry goes.
        GlContext::Current();
        const GLuint name = glName_;
        glDeleteTextures(1, &name);
        memory::Free(pixels_);
        memory::Free(object_);
        Textures& textures = All();
        std::unique_ptr<FakeTexture> self;
        {
            std::lock_guard lock(textures.mutex);
            const auto found = textures.live.find(object_);
            // Ownership moves out under the lock; `self` destroys the texture after the lock is
            // released.
            self = std::move(found->second);
            textures.live.erase(found);
        }
        // `self` deletes this texture on the way out.
        return 0;
    }

    d3d9::HResult FakeTexture::GetDevice(GameAddress out) const
    {
        if (out == 0)
        {
            return kInvalidCall;
        }
        // The device it came from, with a reference for the caller.
        d3d9::slots::kAddRef.Call(device_);
        // The reference is taken before the pointer is written, so the caller never holds the
        // device uncounted.
        memory::Write<GameAddress>(out, device_);
        return kOk;
    }

    d3d9::HResult FakeTexture::GetLevelDesc(std::uint32_t level, GameAddress desc) const
    {
        // Only level 0 exists; any other level, or a null output, is D3DERR_INVALIDCALL.
        if (level != 0 || desc == 0)
        {
            return kInvalidCall;
        }
        memory::Write(desc,
                      d3d9::SurfaceDesc{kFormatA8R8G8B8, kResourceSurface, usage_, pool_, 0, 0, width_, height_});
        return kOk;
    }

    d3d9::HResult FakeTexture::GetSurfaceLevel(std::uint32_t level, GameAddress out)
    {
        if (level != 0 || out == 0)
        {
            return kInvalidCall;
        }
        // The first call creates the surface with one reference (adding one on this texture);
        // later calls add a reference to that same surface.
        if (surface_ == nullptr)
        {
            surface_ = &FakeSurface::Create(*this);
        }
        else
        {
            surface_->AddRef();
        }
        memory::Write<GameAddress>(out, surface_->Address());
        return kOk;
    }

    d3d9::HResult FakeTexture::LockRect(std::uint32_t level, GameAddress lockedRect, GameAddress rect)
    {
        // Video memory is not for the CPU unless the texture says it is
        // rewritten often.
        const bool lockable = pool_ != kPoolDefault || (usage_ & kUsageDynamic) != 0;
        // `locked_` rejects a second lock before UnlockRect, whether of the whole texture or of a
        // rectangle.
        if (level != 0 || lockedRect == 0 || locked_ || !lockable)
        {
            return kInvalidCall;
        }
        // A row is width × 4 bytes with no padding: a width of 64 gives a pitch of 256.
        const std::int32_t pitch = static_cast<std::int32_t>(width_ * 4);
        GameAddress bits = pixels_;
        if (rect != 0)
        {
            const d3d9::Rect area = memory::Read<d3d9::Rect>(rect);
            // Right and bottom are exclusive, so right == width is accepted, while empty or
            // inverted rectangles are rejected.
            if (area.left < 0 || area.top < 0 || area.left >= area.right || area.top >= area.bottom ||
                static_cast<std::uint32_t>(area.right) > width_ || static_cast<std::uint32_t>(area.bottom) > height_)
            {
                return kInvalidCall;
            }
            // Example: with a pitch of 256, a rectangle at left 10, top 2 starts 2 × 256 + 10 × 4
            // = 552 bytes into the buffer.
            bits += static_cast<GameAddress>(area.top * pitch + area.left * 4);
        }
        memory::Write(lockedRect, d3d9::LockedRect{pitch, bits});
        locked_ = true;
        return kOk;
    }

    d3d9::HResult FakeTexture::UnlockRect(std::uint32_t level)
    {
        if (level != 0 || !locked_)
        {
            return kInvalidCall;
        }
        // Cleared before the upload, so the texture can be locked again once this returns.
        locked_ = false;
        // The whole buffer is uploaded even when only a rectangle was locked, so texels outside it
        // are sent unchanged.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) * height_ * 4);
        memory::ReadBytes(pixels_, pixels.data(), pixels.size());
        GlContext::Current();
        glBindTexture(GL_TEXTURE_2D, glName_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_BGRA,
                        GL_UNSIGNED_BYTE, pixels.data());
        return kOk;
    }
}
