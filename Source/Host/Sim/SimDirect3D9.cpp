/*
 * Provides the simulated Direct3D 9 helpers: device proxies, textures from image files, sprites
 * and Release. CreateDeviceProxy builds a method table in which every slot forwards to the same
 * slot of the wrapped device, running the caller's callbacks around Reset, Present and BeginScene.
 * It also records which device each proxy object wraps, and CreateSprite follows that record
 * through nested proxies to the simulated device. CreateTextureFromFile decodes an image and
 * creates a managed A8R8G8B8 texture through device slot 23. It then fills the texture by locking
 * and unlocking it through the texture's own slots 19 and 20.
 */
#include "Host/Public/Direct3D9.h"

#include "Host/Public/Boundary.h"
#include "Host/Public/Code.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/Render/D3D9Codes.h"
#include "Host/Sim/Render/DeviceMethods.h"
#include "Host/Sim/Render/FakeDevice.h"
#include "Host/Sim/Render/FakeSprite.h"
#include "Host/Sim/Render/FakeTexture.h"
#include "Host/Sim/Render/PngCodec.h"
#include "Host/Sim/Render/TextureMethods.h"
#include "Host/Sim/World/WideText.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace host::d3d9
{
    namespace
    {
        using sim::com::Device9;
        using sim::com::DeviceMethod;

        struct Proxy
        {
            GameAddress device = 0;
            ProxyCallbacks callbacks;
        };

        // Every proxy lives for the rest of the process, as its table does.
        struct Proxies
        {
            std::mutex mutex;
            // unique_ptr keeps each Proxy at a fixed address while the vector grows, because the
            // forwarding lambdas capture raw pointers to them. Nothing is ever removed from the
            // vector.
            std::vector<std::unique_ptr<const Proxy>> all;
            // The device each proxy object wraps.
            std::map<GameAddress, GameAddress> wrapped;
        };

        Proxies& AllProxies()
        {
            static Proxies proxies;
            return proxies;
        }

        // The device behind `device`, through any proxies around it.
        GameAddress Unwrapped(GameAddress device)
        {
            Proxies& proxies = AllProxies();
            std::lock_guard lock(proxies.mutex);
            // A proxy around a proxy maps to another key, so the lookup repeats until the address
            // is no longer a proxy. For example, if proxy B wraps proxy A and A wraps device D,
            // two steps give D.
            for (auto found = proxies.wrapped.find(device); found != proxies.wrapped.end();
                 found = proxies.wrapped.find(device))
            {
                device = found->second;
            }
            return device;
        }

        // The proxy's method in `Slot`: the wrapped device's method of the same
        // slot, called on the device with the same arguments, with the
        // callbacks around Reset, Present and BeginScene. Game code calls it,
        // so its body runs inside the boundary.
        template <std::uint32_t Slot, typename Sig = typename DeviceMethod<Slot>::Sig>
        struct Forwarder;

        template <std::uint32_t Slot, typename R, typename... Args>
        struct Forwarder<Slot, Stdcall<R(GameAddress, Args...)>>
        {
            using Sig = Stdcall<R(GameAddress, Args...)>;

            static GameAddress Register(const Proxy* proxy)
            {
                // The registered method ignores the object address passed as its first argument
                // and uses the captured Proxy instead. The proxy's device becomes the object of
                // the forwarded call.
                return sim::com::RegisterMethod<Device9, Slot>([proxy](GameAddress, Args... args) -> R {
                    return boundary::Enter([&]() -> R { return Forward(*proxy, args...); });
                });
            }

            static R Forward(const Proxy& proxy, Args... args)
            {
                const ProxyCallbacks& callbacks = proxy.callbacks;
                if constexpr (Slot == slots::kReset.index)
                {
                    if (callbacks.beforeReset)
                    {
                        callbacks.beforeReset(args...);
                    }
                    // The after callback receives the wrapped device's result along with the same
                    // arguments. The result is then returned unchanged.
                    const R result = code::CallMethod<Sig>(proxy.device, Slot, args...);
                    if (callbacks.afterReset)
                    {
                        callbacks.afterReset(result, args...);
                    }
                    return result;
                }
                else if constexpr (Slot == slots::kPresent.index)
                {
                    if (callbacks.beforePresent)
                    {
                        callbacks.beforePresent(args...);
                    }
                    const R result = code::CallMethod<Sig>(proxy.device, Slot, args...);
                    if (callbacks.afterPresent)
                    {
                        callbacks.afterPresent(result, args...);
                    }
                    return result;
                }
                else
                {
                    // BeginScene has only a before callback, and it takes no arguments. Every
                    // other slot is a plain forward.
                    if constexpr (Slot == slots::kBeginScene.index)
                    {
                        if (callbacks.beforeBeginScene)
                        {
                            callbacks.beforeBeginScene();
                        }
                    }
                    return code::CallMethod<Sig>(proxy.device, Slot, args...);
                }
            }
        };

        // Fills level 0 of a new texture through its own methods, as D3DX
        // does: bytes B, G, R, A from straight RGBA.
        bool Upload(GameAddress texture, const sim::png::Image& image)
        {
            using Lock = sim::com::TextureMethod<19>;
            using Unlock = sim::com::TextureMethod<20>;
            // Scratch game memory for the locked rectangle that Lock writes out. It is freed
            // whether or not the lock succeeds.
            const GameAddress locked = memory::Allocate(sizeof(d3d9::LockedRect), memory::kReadWrite);
            if (locked == 0)
            {
                return false;
            }
            // Locks level 0 over the whole texture with no flags. If the lock fails, nothing is
            // written and Unlock is not called.
            const bool ok = !Failed(code::CallMethod<Lock::Sig>(texture, 19, 0u, locked, 0u, 0u));
            if (ok)
            {
                const d3d9::LockedRect rect = memory::Read<d3d9::LockedRect>(locked);
                std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * 4);
                for (std::uint32_t y = 0; y < image.height; ++y)
                {
                    const std::uint8_t* source = image.rgba.data() + static_cast<std::size_t>(y) * row.size();
                    for (std::uint32_t x = 0; x < image.width; ++x)
                    {
                        // Source bytes R, G, B, A are written as B, G, R, A, so a red pixel (255,
                        // 0, 0, 255) becomes bytes 0, 0, 255, 255.
                        row[x * 4 + 0] = source[x * 4 + 2];
                        row[x * 4 + 1] = source[x * 4 + 1];
                        row[x * 4 + 2] = source[x * 4 + 0];
                        row[x * 4 + 3] = source[x * 4 + 3];
                    }
                    // Rows start pitch bytes apart, and the pitch may be larger than width times
                    // four. Only width times four bytes are written per row.
                    memory::WriteBytes(rect.bits + y * static_cast<GameAddress>(rect.pitch), row.data(), row.size());
                }
                code::CallMethod<Unlock::Sig>(texture, 20, 0u);
            }
            memory::Free(locked);
            return ok;
        }
    }

    GameAddress CreateDeviceProxy(GameAddress device, ProxyCallbacks callbacks)
    {
        if (device == 0)
        {
            throw std::invalid_argument("there is no device to take over");
        }
        Proxies& proxies = AllProxies();
        const Proxy* proxy = nullptr;
        {
            std::lock_guard lock(proxies.mutex);
            // The Proxy is stored before its table is built, because every forwarder captures its
            // address.
            proxy = proxies.all.emplace_back(new Proxy{device, std::move(callbacks)}).get();
        }
        const auto table = sim::com::MakeTable<Device9>([proxy]<std::uint32_t Slot>(
                                                            std::integral_constant<std::uint32_t, Slot>) {
            return Forwarder<Slot>::Register(proxy);
        });
        const GameAddress object = sim::com::PlaceObject(sim::com::PlaceTable(table), 16);
        // The object enters the wrapped map only after its table is placed, so Unwrapped never
        // sees a proxy without methods.
        std::lock_guard lock(proxies.mutex);
        proxies.wrapped.emplace(object, device);
        return object;
    }

    TextureResult CreateTextureFromFile(GameAddress device, std::u16string_view path)
    {
        // The UTF-16 path is converted to UTF-8 for the host file system. A missing path or a
        // folder gives file-not-found before any decoding happens.
        const std::filesystem::path file(sim::ToUtf8(path));
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error))
        {
            return {sim::d3d9_codes::kFileNotFound, 0};
        }
        const std::optional<sim::png::Image> image = sim::png::Read(file);
        // An image that cannot be decoded, or that has a side of zero, is reported as invalid
        // data.
        if (!image || image->width == 0 || image->height == 0)
        {
            return {sim::d3d9_codes::kInvalidData, 0};
        }

        using CreateTexture = DeviceMethod<23>;
        // Game memory receives the texture address that the device's method writes. It is read and
        // freed before the result is checked.
        const GameAddress out = memory::Allocate(sizeof(GameAddress), memory::kReadWrite);
        if (out == 0)
        {
            return {sim::d3d9_codes::kOutOfMemory, 0};
        }
        const HResult created =
            code::CallMethod<CreateTexture::Sig>(device, 23, image->width, image->height, 1u, 0u,
                                                 sim::d3d9_codes::kFormatA8R8G8B8, sim::d3d9_codes::kPoolManaged, out,
                                                 0u);
        const GameAddress texture = memory::Read<GameAddress>(out);
        memory::Free(out);
        if (Failed(created))
        {
            return {created, 0};
        }
        // A texture that cannot be filled is released so it does not outlive the failed call, and
        // the caller sees invalid call.
        if (!Upload(texture, *image))
        {
            Release(texture);
            return {sim::d3d9_codes::kInvalidCall, 0};
        }
        // Only a simulated texture takes the file's name; for example, a path ending in
        // 'Textures/logo.png' gives 'logo.png'.
        if (sim::FakeTexture* fake = sim::FakeTexture::At(texture))
        {
            fake->Rename(file.filename().string());
        }
        return {sim::d3d9_codes::kOk, texture};
    }

    SpriteResult CreateSprite(GameAddress device)
    {
        if (device == 0)
        {
            return {sim::d3d9_codes::kInvalidCall, 0};
        }
        // The sprite draws into the simulated device behind whatever it is
        // given, and holds a reference on what it is given, as D3DX does.
        sim::FakeDevice* target = sim::FakeDevice::At(Unwrapped(device));
        // An address that leads to no simulated device, even through proxies, gives invalid call.
        if (target == nullptr)
        {
            return {sim::d3d9_codes::kInvalidCall, 0};
        }
        return {sim::d3d9_codes::kOk, sim::FakeSprite::Create(device, *target).Address()};
    }

    std::uint32_t Release(GameAddress object)
    {
        // Releasing a null object makes no call into game code and reports 0 references.
        if (object == 0)
        {
            return 0;
        }
        return slots::kRelease.Call(object);
    }
}
