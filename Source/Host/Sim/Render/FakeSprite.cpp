/*
 * Simulates ID3DXSprite on top of the simulated device. Begin opens a batch, Draw queues one
 * screen-space quad per call, and Flush or End draws the queue through Im2DRenderer into the
 * device's back buffer. All sprites share one method table, built on the first construction, and
 * live in a process-wide map keyed by their game object address, through which each table entry
 * finds its sprite. A sprite holds a reference on its device from Create until its last Release.
 * The lost flag set by OnLostDevice is what lets the device's Reset go ahead.
 */
#include "Host/Sim/Render/FakeSprite.h"

#include "Host/Public/Memory.h"
#include "Host/Sim/Render/D3D9Codes.h"
#include "Host/Sim/Render/FakeDevice.h"
#include "Host/Sim/Render/FakeTexture.h"
#include "Host/Sim/Render/Im2DRenderer.h"
#include "Host/Sim/Render/SpriteMethods.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/Process.h"

#include <fmt/format.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace host::sim
{
    namespace
    {
        using namespace d3d9_codes;

        // D3DXSPRITE_DONOTSAVESTATE: the device's state is not restored after
        // End (the simulated device keeps none a sprite changes).
        constexpr std::uint32_t kSpriteDoNotSaveState = 0x1;
        // D3DXSPRITE_DO_NOT_ADDREF_TEXTURE: queued textures are not held.
        constexpr std::uint32_t kSpriteDoNotAddRefTexture = 0x100;
        // The only Begin flags accepted; any other bit makes Begin throw.
        constexpr std::uint32_t kSpriteFlagsSimulated =
            kSpriteDoNotSaveState | d3d9::kSpriteAlphaBlend | kSpriteDoNotAddRefTexture;

        // Guards the live sprites, a creation counter that is never decremented, so names are not
        // reused, and the shared table's address, 0 until the first sprite is built.
        struct Sprites
        {
            std::mutex mutex;
            std::map<GameAddress, std::unique_ptr<FakeSprite>> live;
            std::uint32_t created = 0;
            GameAddress table = 0;
        };

        Sprites& All()
        {
            static Sprites sprites;
            return sprites;
        }

        // Turns the game's this-pointer into its sprite, throwing with the address in hex when no
        // sprite is live there, e.g. after its last Release.
        FakeSprite& SpriteAt(GameAddress object)
        {
            FakeSprite* sprite = FakeSprite::At(object);
            if (sprite == nullptr)
            {
                throw std::logic_error(fmt::format("{:#010x} is not a live sprite of the simulated device", object));
            }
            return *sprite;
        }

        // 0xAARRGGBB as "#RRGGBBAA".
        std::string ColourText(std::uint32_t colour)
        {
            // E.g. 0x80FF4000 becomes "#FF400080".
            return fmt::format("#{:02X}{:02X}{:02X}{:02X}", (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF,
                               colour >> 24);
        }
    }

    // The method table all sprites share; each method finds its sprite by
    // the object it is called on.
    struct FakeSpriteMethods
    {
        // The handlers capture nothing, so one table serves every sprite; each handler resolves
        // its sprite from the self argument through SpriteAt.
        static GameAddress Table()
        {
            using com::Sprite;
            return com::PlaceTable(com::MakeTable<Sprite>([]<std::uint32_t Slot>(
                                                             std::integral_constant<std::uint32_t, Slot>) {
                if constexpr (Slot == 1)
                {
                    return com::RegisterMethod<Sprite, Slot>([](GameAddress self) { return SpriteAt(self).AddRef(); });
                }
                else if constexpr (Slot == 2)
                {
                    return com::RegisterMethod<Sprite, Slot>([](GameAddress self) { return SpriteAt(self).Release(); });
                }
                else if constexpr (Slot == 3)
                {
                    return com::RegisterMethod<Sprite, Slot>(
                        [](GameAddress self, GameAddress out) { return SpriteAt(self).GetDevice(out); });
                }
                else if constexpr (Slot == 8)
                {
                    return com::RegisterMethod<Sprite, Slot>(
                        [](GameAddress self, std::uint32_t flags) { return SpriteAt(self).Begin(flags); });
                }
                else if constexpr (Slot == 9)
                {
                    return com::RegisterMethod<Sprite, Slot>([](GameAddress self, GameAddress texture,
                                                                GameAddress sourceRect, GameAddress centre,
                                                                GameAddress position, std::uint32_t colour) {
                        return SpriteAt(self).Draw(texture, sourceRect, centre, position, colour);
                    });
                }
                else if constexpr (Slot == 10)
                {
                    return com::RegisterMethod<Sprite, Slot>([](GameAddress self) { return SpriteAt(self).Flush(); });
                }
                else if constexpr (Slot == 11)
                {
                    return com::RegisterMethod<Sprite, Slot>([](GameAddress self) { return SpriteAt(self).End(); });
                }
                else if constexpr (Slot == 12)
                {
                    return com::RegisterMethod<Sprite, Slot>(
                        [](GameAddress self) { return SpriteAt(self).OnLostDevice(); });
                }
                else if constexpr (Slot == 13)
                {
                    return com::RegisterMethod<Sprite, Slot>(
                        [](GameAddress self) { return SpriteAt(self).OnResetDevice(); });
                }
                else
                {
                    return com::RegisterNotSimulated<Sprite, Slot>();
                }
            }));
        }
    };

    // device is the address the sprite reports and holds a reference on; target is the device it
    // draws into. The first sprite is named "sprite 1", the third "sprite 3".
    FakeSprite& FakeSprite::Create(GameAddress device, FakeDevice& target)
    {
        // Constructed before the lock is taken, because the constructor takes the same mutex to
        // build the table.
        std::unique_ptr<FakeSprite> sprite(new FakeSprite(device, target));
        FakeSprite& created = *sprite;
        {
            Sprites& sprites = All();
            std::lock_guard lock(sprites.mutex);
            created.name_ = fmt::format("sprite {}", ++sprites.created);
            sprites.live.emplace(created.object_, std::move(sprite));
        }
        // The reference is taken through the AddRef slot of the object at device, which need not
        // be target's own object, and outside the lock.
        d3d9::slots::kAddRef.Call(device);
        return created;
    }

    // Matches only the exact start address of a live sprite's object.
    FakeSprite* FakeSprite::At(GameAddress address)
    {
        Sprites& sprites = All();
        std::lock_guard lock(sprites.mutex);
        const auto found = sprites.live.find(address);
        return found == sprites.live.end() ? nullptr : found->second.get();
    }

    // Lists the sprites drawing into target that have not had OnLostDevice; Reset fails while this
    // is non-empty. Devices are compared by identity, not by address.
    std::vector<std::string> FakeSprite::HoldingDeviceObjects(const FakeDevice& target)
    {
        Sprites& sprites = All();
        std::lock_guard lock(sprites.mutex);
        std::vector<std::string> names;
        for (const auto& [address, sprite] : sprites.live)
        {
            if (sprite->target_ == &target && !sprite->lost_)
            {
                names.push_back(sprite->name_);
            }
        }
        return names;
    }

    FakeSprite::FakeSprite(GameAddress device, FakeDevice& target) : device_(device), target_(&target)
    {
        Sprites& sprites = All();
        std::lock_guard lock(sprites.mutex);
        if (sprites.table == 0)
        {
            // The table is placed only once, under the lock, and later sprites reuse it.
            sprites.table = FakeSpriteMethods::Table();
        }
        // Each sprite gets its own object in game memory, all pointing at the one table.
        object_ = com::PlaceObject(sprites.table, 16);
    }

    std::uint32_t FakeSprite::AddRef()
    {
        return ++references_;
    }

    std::uint32_t FakeSprite::Release()
    {
        const std::uint32_t left = --references_;
        if (left != 0)
        {
            return left;
        }
        // Queued textures are released first, while the sprite is still whole.
        Discard();
        // The device address is copied, because the sprite is destroyed before the device's
        // Release runs.
        const GameAddress device = device_;
        memory::Free(object_);
        std::unique_ptr<FakeSprite> self;
        {
            Sprites& sprites = All();
            std::lock_guard lock(sprites.mutex);
            const auto found = sprites.live.find(object_);
            // The owner is moved out under the lock so the sprite is destroyed after the lock is
            // dropped. The device's Release is called last, once the sprite is gone from the map.
            self = std::move(found->second);
            sprites.live.erase(found);
        }
        self.reset();
        d3d9::slots::kRelease.Call(device);
        return 0;
    }

    d3d9::HResult FakeSprite::GetDevice(GameAddress out) const
    {
        if (out == 0)
        {
            return kInvalidCall;
        }
        // The device it was made on, with a reference for the caller.
        d3d9::slots::kAddRef.Call(device_);
        memory::Write<GameAddress>(out, device_);
        return kOk;
    }

    d3d9::HResult FakeSprite::Begin(std::uint32_t flags)
    {
        // Begin fails while a batch is open and between OnLostDevice and OnResetDevice.
        if (begun_ || lost_)
        {
            return kInvalidCall;
        }
        // Only the bits outside the accepted set appear in the message.
        if (const std::uint32_t other = flags & ~kSpriteFlagsSimulated; other != 0)
        {
            // Object space, billboards, sorting and the device's own render
            // states are not what the simulated sprite draws.
            throw std::logic_error(fmt::format("ID3DXSprite::Begin with the flags {:#x} is not simulated", other));
        }
        begun_ = true;
        flags_ = flags;
        return kOk;
    }

    d3d9::HResult FakeSprite::Draw(GameAddress texture, GameAddress sourceRect, GameAddress centre,
                                   GameAddress position, std::uint32_t colour)
    {
        // Draw fails outside Begin or without a texture.
        if (!begun_ || texture == 0)
        {
            return kInvalidCall;
        }
        FakeTexture* fake = FakeTexture::At(texture);
        if (fake == nullptr)
        {
            throw std::logic_error(
                fmt::format("ID3DXSprite::Draw of {:#010x}, which is not a live texture of the simulated device",
                            texture));
        }
        // A texture made on another device is refused rather than drawn.
        if (fake->Device() != target_->Address())
        {
            return kInvalidCall;
        }
        const auto width = static_cast<std::int32_t>(fake->Width());
        const auto height = static_cast<std::int32_t>(fake->Height());
        // A null source rectangle means the whole texture.
        const d3d9::Rect area =
            sourceRect != 0 ? memory::Read<d3d9::Rect>(sourceRect) : d3d9::Rect{0, 0, width, height};
        if (area.right <= area.left || area.bottom <= area.top)
        {
            // An empty rectangle shows nothing.
            return kOk;
        }
        const d3d9::Vector3 from = centre != 0 ? memory::Read<d3d9::Vector3>(centre) : d3d9::Vector3{0, 0, 0};
        const d3d9::Vector3 at = position != 0 ? memory::Read<d3d9::Vector3>(position) : d3d9::Vector3{0, 0, 0};

        Queued queued;
        queued.texture = texture;
        // E.g. a 256 x 128 texture with source (64, 32, 128, 96), centre (32, 32) and position
        // (100, 50) gives the quad (68, 18)-(132, 82) with u 0.25 to 0.5 and v 0.25 to 0.75.
        queued.left = at.x - from.x;
        queued.top = at.y - from.y;
        queued.right = queued.left + static_cast<float>(area.right - area.left);
        queued.bottom = queued.top + static_cast<float>(area.bottom - area.top);
        queued.u0 = static_cast<float>(area.left) / static_cast<float>(width);
        queued.v0 = static_cast<float>(area.top) / static_cast<float>(height);
        queued.u1 = static_cast<float>(area.right) / static_cast<float>(width);
        queued.v1 = static_cast<float>(area.bottom) / static_cast<float>(height);
        queued.colour = colour;
        // Unless Begin was given D3DXSPRITE_DO_NOT_ADDREF_TEXTURE, the texture is held until
        // Discard releases it at Flush, End, OnLostDevice or the last Release.
        if ((flags_ & kSpriteDoNotAddRefTexture) == 0)
        {
            fake->AddRef();
            queued.referenced = true;
        }
        queue_.push_back(queued);
        return kOk;
    }

    // Draws the queue in the order Draw was called, then empties it; the batch stays open for more
    // Draws.
    d3d9::HResult FakeSprite::Flush()
    {
        if (!begun_)
        {
            return kInvalidCall;
        }
        for (const Queued& queued : queue_)
        {
            DrawQueued(queued);
        }
        Discard();
        return kOk;
    }

    d3d9::HResult FakeSprite::End()
    {
        // begun_ is cleared even when Flush fails, so End without Begin returns kInvalidCall and
        // leaves the sprite closed.
        const d3d9::HResult flushed = Flush();
        begun_ = false;
        return flushed;
    }

    d3d9::HResult FakeSprite::OnLostDevice()
    {
        // A batch in progress is dropped with the device objects it needed.
        Discard();
        // Closing the batch makes a later End or Flush return kInvalidCall rather than draw.
        begun_ = false;
        lost_ = true;
        return kOk;
    }

    d3d9::HResult FakeSprite::OnResetDevice()
    {
        // No preceding OnLostDevice is required; the flag is simply cleared.
        lost_ = false;
        return kOk;
    }

    void FakeSprite::DrawQueued(const Queued& queued) const
    {
        // The texture is looked up again at draw time, because one queued without a reference may
        // have been released since Draw.
        const FakeTexture* texture = FakeTexture::At(queued.texture);
        if (texture == nullptr)
        {
            throw std::logic_error(fmt::format(
                "{} was given {:#010x} to draw, which was released before the sprite drew it", name_, queued.texture));
        }
        // Corners go top-left, top-right, bottom-right, bottom-left for a fan, with z 0 and 1 in
        // the fourth field.
        const std::array<game::RwIm2DVertex, 4> quad{{
            {queued.left, queued.top, 0.0f, 1.0f, queued.colour, queued.u0, queued.v0},
            {queued.right, queued.top, 0.0f, 1.0f, queued.colour, queued.u1, queued.v0},
            {queued.right, queued.bottom, 0.0f, 1.0f, queued.colour, queued.u1, queued.v1},
            {queued.left, queued.bottom, 0.0f, 1.0f, queued.colour, queued.u0, queued.v1},
        }};
        const bool alphaBlend = (flags_ & d3d9::kSpriteAlphaBlend) != 0;
        target_->BindBackBuffer();
        // The target's size is passed along with the back buffer it just bound.
        Im2DRenderer::Instance().DrawFan(quad, texture->GlName(), false, target_->Width(), target_->Height(),
                                         alphaBlend ? Im2DRenderer::Blending::Alpha : Im2DRenderer::Blending::None);
        // Draw records are traced only when the process's screen configuration asks for them.
        if (Process::Current().Config().screen.traceDraw)
        {
            // The keys of Dear ImGui's draw records, so that readers of
            // either find them all.
            trace::Record({{"type", "draw"},
                           {"window", nullptr},
                           {"clip", nullptr},
                           {"texture", texture->Name()},
                           {"elements", 6},
                           {"bounds", {queued.left, queued.top, queued.right, queued.bottom}},
                           {"sprite", name_},
                           {"colour", ColourText(queued.colour)},
                           {"alpha_blend", alphaBlend}});
        }
    }

    void FakeSprite::Discard()
    {
        // Swapping first leaves queue_ empty while the releases run. A queued texture that is
        // already gone is skipped.
        std::vector<Queued> queue;
        queue.swap(queue_);
        for (const Queued& queued : queue)
        {
            if (queued.referenced)
            {
                if (FakeTexture* texture = FakeTexture::At(queued.texture))
                {
                    texture->Release();
                }
            }
        }
    }
}
