/*
 * Checks host::d3d9::CreateDeviceProxy against a RecordingDevice placed in simulated game memory,
 * with a COM table whose slots log the method's name, the object it was called on and its
 * arguments. Each slot returns a recognisable value, mostly its own slot number. Calling the
 * proxy's slots must reach the device with the device's address as the object, not the proxy's,
 * and hand back the device's result unchanged. ProxyCallbacks write to the same log, so one
 * ordered list shows where each callback runs relative to Reset, BeginScene and Present.
 */
#include "Host/Public/Code.h"
#include "Host/Public/Direct3D9.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/Render/DeviceMethods.h"
#include "Host/Sim/World/AddressSpace.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using host::code::CallMethod;
    using host::d3d9::HResult;
    using host::sim::com::Device9;
    using host::sim::com::DeviceMethod;
    namespace slots = host::d3d9::slots;

    constexpr HResult kResetResult = static_cast<HResult>(0x88760869); // D3DERR_DEVICELOST
    constexpr HResult kPresentResult = 0x0876021C;                     // S_PRESENT_OCCLUDED
    // The value returned by the only float-returning slot exercised here, GetNPatchMode, so a
    // float result can be told apart.
    constexpr float kNPatchMode = 2.5f;

    // A device whose every method records what it was called on and with,
    // in one log with the proxy's callbacks.
    struct RecordingDevice
    {
        std::vector<std::string> log;
        GameAddress address = 0;

        RecordingDevice()
        {
            host::sim::MapGameMemory();
            // MakeTable calls the lambda once per slot, with the slot index as an
            // integral_constant.
            const auto table = host::sim::com::MakeTable<Device9>([this]<std::uint32_t Slot>(
                                                                      std::integral_constant<std::uint32_t, Slot>) {
                // The null pointer only carries the slot's signature, so Record can deduce R and
                // Args from it.
                return Record<Slot>(static_cast<typename DeviceMethod<Slot>::Sig*>(nullptr));
            });
            address = host::sim::com::PlaceObject(host::sim::com::PlaceTable(table), 16);
        }

        template <std::uint32_t Slot, typename R, typename... Args>
        GameAddress Record(host::Stdcall<R(GameAddress, Args...)>*)
        {
            // The `self` argument is the object the call arrived on. The log shows it in hex, to
            // prove the proxy passed the device's address.
            return host::sim::com::RegisterMethod<Device9, Slot>([this](GameAddress self, Args... args) -> R {
                std::string entry = fmt::format("device {} on {:#x}", DeviceMethod<Slot>::kName, self);
                ((entry += fmt::format(" {}", args)), ...);
                log.push_back(entry);
                if constexpr (Slot == slots::kReset.index)
                {
                    return kResetResult;
                }
                else if constexpr (Slot == slots::kPresent.index)
                {
                    return kPresentResult;
                }
                else if constexpr (std::is_same_v<R, float>)
                {
                    return kNPatchMode;
                }
                else if constexpr (!std::is_void_v<R>)
                {
                    // Any other result is the slot number. AddRef, at slot 1, returns 1, and
                    // CreateTexture returns 23.
                    return R{Slot};
                }
            });
        }
    };

    std::string Hex(GameAddress address)
    {
        return fmt::format("{:#x}", address);
    }

    TEST(SimDeviceProxy, EverySlotReachesTheDeviceWithTheDeviceAsObjectAndItsResult)
    {
        RecordingDevice device;
        // `{}` is a ProxyCallbacks with no callbacks set.
        const GameAddress proxy = host::d3d9::CreateDeviceProxy(device.address, {});
        // The proxy is its own object, so reaching the device's address in the log proves the call
        // was forwarded.
        ASSERT_NE(proxy, device.address);
        const std::string on = " on " + Hex(device.address);

        EXPECT_EQ(slots::kAddRef.Call(proxy), 1u);
        EXPECT_EQ((CallMethod<DeviceMethod<57>::Sig>(proxy, 57, 7u, 9u)), 57);
        CallMethod<DeviceMethod<11>::Sig>(proxy, 11, -3, 4, 1u);
        EXPECT_EQ(CallMethod<DeviceMethod<80>::Sig>(proxy, 80), kNPatchMode);
        EXPECT_EQ(CallMethod<DeviceMethod<79>::Sig>(proxy, 79, 1.5f), 79);
        // The log shows 0x1234 as 4660 because arguments are formatted in decimal.
        EXPECT_EQ((CallMethod<DeviceMethod<23>::Sig>(proxy, 23, 64u, 32u, 1u, 0u, 21u, 1u, 0x1234u, 0u)), 23);
        EXPECT_EQ(CallMethod<DeviceMethod<118>::Sig>(proxy, 118, 8u, 0x40u), 118);

        const std::vector<std::string> expected = {
            "device AddRef" + on,
            "device SetRenderState" + on + " 7 9",
            "device SetCursorPosition" + on + " -3 4 1",
            "device GetNPatchMode" + on,
            "device SetNPatchMode" + on + " 1.5",
            "device CreateTexture" + on + " 64 32 1 0 21 1 4660 0",
            "device CreateQuery" + on + " 8 64",
        };
        EXPECT_EQ(device.log, expected);
    }

    TEST(SimDeviceProxy, CallbacksRunAroundResetPresentAndBeginSceneAndSeeTheResult)
    {
        RecordingDevice device;
        std::vector<std::string>& log = device.log;
        host::d3d9::ProxyCallbacks callbacks;
        callbacks.beforeReset = [&](GameAddress parameters) { log.push_back("before reset " + Hex(parameters)); };
        // Receives the device's result, so the log shows the callback runs after Reset with the
        // value Reset returned.
        callbacks.afterReset = [&](HResult result, GameAddress parameters) {
            log.push_back(fmt::format("after reset {:#x} {}", static_cast<std::uint32_t>(result), Hex(parameters)));
        };
        callbacks.beforePresent = [&](GameAddress source, GameAddress destination, GameAddress window,
                                      GameAddress region) {
            log.push_back(fmt::format("before present {} {} {} {}", source, destination, window, region));
        };
        callbacks.afterPresent = [&](HResult result, GameAddress, GameAddress, GameAddress window, GameAddress) {
            log.push_back(fmt::format("after present {:#x} {}", static_cast<std::uint32_t>(result), window));
        };
        callbacks.beforeBeginScene = [&] { log.push_back("before begin scene"); };
        const GameAddress proxy = host::d3d9::CreateDeviceProxy(device.address, std::move(callbacks));
        const std::string on = " on " + Hex(device.address);

        // 0x2000 is the parameters' address: the callbacks log it in hex and the device logs it as
        // 8192.
        EXPECT_EQ(slots::kReset.Call(proxy, 0x2000u), kResetResult);
        // BeginScene and EndScene are slots 41 and 42, so these are their slot numbers passed back
        // through the proxy.
        EXPECT_EQ(slots::kBeginScene.Call(proxy), 41);
        EXPECT_EQ(slots::kEndScene.Call(proxy), 42);
        EXPECT_EQ(slots::kPresent.Call(proxy, 1u, 2u, 3u, 4u), kPresentResult);

        // EndScene has no callback, so its device entry follows BeginScene's with nothing in
        // between.
        const std::vector<std::string> expected = {
            "before reset 0x2000",
            "device Reset" + on + " 8192",
            "after reset 0x88760869 0x2000",
            "before begin scene",
            "device BeginScene" + on,
            "device EndScene" + on,
            "before present 1 2 3 4",
            "device Present" + on + " 1 2 3 4",
            "after present 0x876021c 3",
        };
        EXPECT_EQ(log, expected);
    }

    TEST(SimDeviceProxy, WithoutCallbacksResetAndPresentOnlyForward)
    {
        RecordingDevice device;
        const GameAddress proxy = host::d3d9::CreateDeviceProxy(device.address, {});
        EXPECT_EQ(slots::kReset.Call(proxy, 0x10u), kResetResult);
        EXPECT_EQ(slots::kPresent.Call(proxy, 0u, 0u, 0u, 0u), kPresentResult);
        // Exactly two entries, both the device's own, so without callbacks nothing else is logged.
        EXPECT_EQ(device.log.size(), 2u);
    }
}
