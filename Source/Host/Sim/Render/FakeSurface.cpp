/*
 * Gives the simulated device the surface of level 0 of each texture. Each FakeSurface is an object
 * placed in game memory, and its method table is built once and shared by all surfaces. Every slot
 * call carries the object's address, which leads back to the C++ surface registered under it. The
 * mutex-guarded registry in All() owns every live surface. Create registers a surface and adds a
 * reference to its texture; Release at zero unregisters it, frees the game object and only then
 * drops that texture reference. Description, lock, unlock and device queries are passed to the
 * texture's level 0.
 */
#include "Host/Sim/Render/FakeSurface.h"

#include "Host/Public/Memory.h"
#include "Host/Sim/Render/FakeTexture.h"
#include "Host/Sim/Render/SurfaceMethods.h"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace host::sim
{
    namespace
    {
        // The registry: `live` owns each surface by the address of its game object; `table` stays
        // 0 until the first surface builds the shared method table.
        struct Surfaces
        {
            std::mutex mutex;
            std::map<GameAddress, std::unique_ptr<FakeSurface>> live;
            GameAddress table = 0;
        };

        // A function-local static, so the registry exists on first use whatever the order of
        // static initialisation.
        Surfaces& All()
        {
            static Surfaces surfaces;
            return surfaces;
        }

        // The lookup behind every slot: an address that is not a live surface, because it was
        // released or never made, throws std::logic_error with the address in hex before any
        // member is touched.
        FakeSurface& Surface(GameAddress object)
        {
            FakeSurface* surface = FakeSurface::At(object);
            if (surface == nullptr)
            {
                throw std::logic_error(fmt::format("{:#010x} is not a live surface of the simulated device", object));
            }
            return *surface;
        }
    }

    // The method table all surfaces share; each method finds its surface by
    // the object it is called on.
    struct FakeSurfaceMethods
    {
        static GameAddress Table()
        {
            using com::Surface9;
            // Chosen per slot at compile time: slots 1, 2, 3, 12, 13 and 14 get handlers that
            // forward to the surface, and every other slot gets RegisterNotSimulated.
            return com::PlaceTable(com::MakeTable<Surface9>([]<std::uint32_t Slot>(
                                                               std::integral_constant<std::uint32_t, Slot>) {
                if constexpr (Slot == 1)
                {
                    return com::RegisterMethod<Surface9, Slot>([](GameAddress self) { return Surface(self).AddRef(); });
                }
                else if constexpr (Slot == 2)
                {
                    return com::RegisterMethod<Surface9, Slot>(
                        [](GameAddress self) { return Surface(self).Release(); });
                }
                else if constexpr (Slot == 3)
                {
                    return com::RegisterMethod<Surface9, Slot>(
                        [](GameAddress self, GameAddress out) { return Surface(self).GetDevice(out); });
                }
                else if constexpr (Slot == 12)
                {
                    return com::RegisterMethod<Surface9, Slot>(
                        [](GameAddress self, GameAddress desc) { return Surface(self).GetDesc(desc); });
                }
                else if constexpr (Slot == 13)
                {
                    return com::RegisterMethod<Surface9, Slot>(
                        [](GameAddress self, GameAddress locked, GameAddress rect, std::uint32_t flags) {
                            return Surface(self).LockRect(locked, rect, flags);
                        });
                }
                else if constexpr (Slot == 14)
                {
                    return com::RegisterMethod<Surface9, Slot>(
                        [](GameAddress self) { return Surface(self).UnlockRect(); });
                }
                else
                {
                    return com::RegisterNotSimulated<Surface9, Slot>();
                }
            }));
        }
    };

    FakeSurface& FakeSurface::Create(FakeTexture& texture)
    {
        // The constructor places the game object; ownership then passes to the registry, and the
        // returned reference stays valid until Release brings the count to zero.
        std::unique_ptr<FakeSurface> surface(new FakeSurface(texture));
        FakeSurface& created = *surface;
        Surfaces& surfaces = All();
        {
            std::lock_guard lock(surfaces.mutex);
            surfaces.live.emplace(created.object_, std::move(surface));
        }
        // Balanced by the texture->Release() at the end of this surface's Release.
        texture.AddRef();
        return created;
    }

    FakeSurface* FakeSurface::At(GameAddress address)
    {
        Surfaces& surfaces = All();
        std::lock_guard lock(surfaces.mutex);
        const auto found = surfaces.live.find(address);
        return found == surfaces.live.end() ? nullptr : found->second.get();
    }

    FakeSurface::FakeSurface(FakeTexture& texture) : texture_(&texture)
    {
        Surfaces& surfaces = All();
        std::lock_guard lock(surfaces.mutex);
        if (surfaces.table == 0)
        {
            // Built lazily under the registry lock, so two first creations cannot both build a
            // table.
            surfaces.table = FakeSurfaceMethods::Table();
        }
        object_ = com::PlaceObject(surfaces.table, 16);
    }

    std::uint32_t FakeSurface::AddRef()
    {
        return ++references_;
    }

    std::uint32_t FakeSurface::Release()
    {
        // Example: two GetSurfaceLevel calls leave 2 references; the first Release returns 1, and
        // the second reaches 0 and tears the surface down.
        const std::uint32_t left = --references_;
        if (left != 0)
        {
            return left;
        }
        // Copied out because self.reset() below deletes this object, after which texture_ can no
        // longer be read.
        FakeTexture* texture = texture_;
        // Clears the texture's pointer, so its next GetSurfaceLevel makes a new surface instead of
        // handing out this freed one.
        texture->ForgetSurface();
        memory::Free(object_);
        std::unique_ptr<FakeSurface> self;
        {
            Surfaces& surfaces = All();
            std::lock_guard lock(surfaces.mutex);
            const auto found = surfaces.live.find(object_);
            // Moving ownership out lets the surface be destroyed after the lock is released.
            self = std::move(found->second);
            surfaces.live.erase(found);
        }
        self.reset();
        // The texture may go with this, its GL texture with it.
        texture->Release();
        return 0;
    }

    d3d9::HResult FakeSurface::GetDevice(GameAddress out) const
    {
        // The texture adds a reference on the device for the caller.
        return texture_->GetDevice(out);
    }

    d3d9::HResult FakeSurface::GetDesc(GameAddress desc) const
    {
        return texture_->GetLevelDesc(0, desc);
    }

    d3d9::HResult FakeSurface::LockRect(GameAddress lockedRect, GameAddress rect, std::uint32_t)
    {
        // The flags (discard, no overwrite, read only) change nothing here:
        // the texture keeps one buffer and uploads all of it on unlock.
        return texture_->LockRect(0, lockedRect, rect);
    }

    d3d9::HResult FakeSurface::UnlockRect()
    {
        return texture_->UnlockRect(0);
    }
}
