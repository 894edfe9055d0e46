/*
 * Describes IDirect3DDevice9's 119 method slots (0 to 118) as one X-macro and feeds it to
 * VELMORA_COM_DESCRIBE. This yields the Device9 tag, Methods<Device9> with its name and count, and
 * one Method<Device9, slot> per entry carrying its stdcall signature and name. The static_asserts
 * that follow tie this table to the client's seam: the slot count must equal
 * d3d9::kDeviceMethodCount, and each slot the seam names must have the same index, signature and,
 * where checked, name. Any mismatch stops the build rather than showing up as a wrong call at run
 * time.
 */
#pragma once

#include "Host/Public/Direct3D9.h"
#include "Host/Sim/Render/ComMethods.h"

#include <type_traits>

// IDirect3DDevice9's methods in slot order (IUnknown first), as d3d9.h
// declares them: X(slot, Name, Result, arguments after the device).
// Pointers and handles are GameAddress, UINT/DWORD/D3DCOLOR and enumerations
// std::uint32_t, BOOL std::int32_t.
#define VELMORA_D3D9_DEVICE_METHODS(X) \
    X(0, QueryInterface, HResult, GameAddress, GameAddress) \
    X(1, AddRef, std::uint32_t) \
    X(2, Release, std::uint32_t) \
    X(3, TestCooperativeLevel, HResult) \
    X(4, GetAvailableTextureMem, std::uint32_t) \
    X(5, EvictManagedResources, HResult) \
    X(6, GetDirect3D, HResult, GameAddress) \
    X(7, GetDeviceCaps, HResult, GameAddress) \
    X(8, GetDisplayMode, HResult, std::uint32_t, GameAddress) \
    X(9, GetCreationParameters, HResult, GameAddress) \
    X(10, SetCursorProperties, HResult, std::uint32_t, std::uint32_t, GameAddress) \
    X(11, SetCursorPosition, void, std::int32_t, std::int32_t, std::uint32_t) \
    X(12, ShowCursor, std::int32_t, std::int32_t) \
    X(13, CreateAdditionalSwapChain, HResult, GameAddress, GameAddress) \
    X(14, GetSwapChain, HResult, std::uint32_t, GameAddress) \
    X(15, GetNumberOfSwapChains, std::uint32_t) \
    X(16, Reset, HResult, GameAddress) \
    X(17, Present, HResult, GameAddress, GameAddress, GameAddress, GameAddress) \
    X(18, GetBackBuffer, HResult, std::uint32_t, std::uint32_t, std::uint32_t, GameAddress) \
    X(19, GetRasterStatus, HResult, std::uint32_t, GameAddress) \
    X(20, SetDialogBoxMode, HResult, std::int32_t) \
    X(21, SetGammaRamp, void, std::uint32_t, std::uint32_t, GameAddress) \
    X(22, GetGammaRamp, void, std::uint32_t, GameAddress) \
    X(23, CreateTexture, HResult, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, GameAddress, GameAddress) \
    X(24, CreateVolumeTexture, HResult, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, GameAddress, GameAddress) \
    X(25, CreateCubeTexture, HResult, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, GameAddress, GameAddress) \
    X(26, CreateVertexBuffer, HResult, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, GameAddress, GameAddress) \
    X(27, CreateIndexBuffer, HResult, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, GameAddress, GameAddress) \
    X(28, CreateRenderTarget, HResult, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, GameAddress, GameAddress) \
    X(29, CreateDepthStencilSurface, HResult, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, GameAddress, GameAddress) \
    X(30, UpdateSurface, HResult, GameAddress, GameAddress, GameAddress, GameAddress) \
    X(31, UpdateTexture, HResult, GameAddress, GameAddress) \
    X(32, GetRenderTargetData, HResult, GameAddress, GameAddress) \
    X(33, GetFrontBufferData, HResult, std::uint32_t, GameAddress) \
    X(34, StretchRect, HResult, GameAddress, GameAddress, GameAddress, GameAddress, std::uint32_t) \
    X(35, ColorFill, HResult, GameAddress, GameAddress, std::uint32_t) \
    X(36, CreateOffscreenPlainSurface, HResult, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, GameAddress, GameAddress) \
    X(37, SetRenderTarget, HResult, std::uint32_t, GameAddress) \
    X(38, GetRenderTarget, HResult, std::uint32_t, GameAddress) \
    X(39, SetDepthStencilSurface, HResult, GameAddress) \
    X(40, GetDepthStencilSurface, HResult, GameAddress) \
    X(41, BeginScene, HResult) \
    X(42, EndScene, HResult) \
    X(43, Clear, HResult, std::uint32_t, GameAddress, std::uint32_t, std::uint32_t, float, std::uint32_t) \
    X(44, SetTransform, HResult, std::uint32_t, GameAddress) \
    X(45, GetTransform, HResult, std::uint32_t, GameAddress) \
    X(46, MultiplyTransform, HResult, std::uint32_t, GameAddress) \
    X(47, SetViewport, HResult, GameAddress) \
    X(48, GetViewport, HResult, GameAddress) \
    X(49, SetMaterial, HResult, GameAddress) \
    X(50, GetMaterial, HResult, GameAddress) \
    X(51, SetLight, HResult, std::uint32_t, GameAddress) \
    X(52, GetLight, HResult, std::uint32_t, GameAddress) \
    X(53, LightEnable, HResult, std::uint32_t, std::int32_t) \
    X(54, GetLightEnable, HResult, std::uint32_t, GameAddress) \
    X(55, SetClipPlane, HResult, std::uint32_t, GameAddress) \
    X(56, GetClipPlane, HResult, std::uint32_t, GameAddress) \
    X(57, SetRenderState, HResult, std::uint32_t, std::uint32_t) \
    X(58, GetRenderState, HResult, std::uint32_t, GameAddress) \
    X(59, CreateStateBlock, HResult, std::uint32_t, GameAddress) \
    X(60, BeginStateBlock, HResult) \
    X(61, EndStateBlock, HResult, GameAddress) \
    X(62, SetClipStatus, HResult, GameAddress) \
    X(63, GetClipStatus, HResult, GameAddress) \
    X(64, GetTexture, HResult, std::uint32_t, GameAddress) \
    X(65, SetTexture, HResult, std::uint32_t, GameAddress) \
    X(66, GetTextureStageState, HResult, std::uint32_t, std::uint32_t, GameAddress) \
    X(67, SetTextureStageState, HResult, std::uint32_t, std::uint32_t, std::uint32_t) \
    X(68, GetSamplerState, HResult, std::uint32_t, std::uint32_t, GameAddress) \
    X(69, SetSamplerState, HResult, std::uint32_t, std::uint32_t, std::uint32_t) \
    X(70, ValidateDevice, HResult, GameAddress) \
    X(71, SetPaletteEntries, HResult, std::uint32_t, GameAddress) \
    X(72, GetPaletteEntries, HResult, std::uint32_t, GameAddress) \
    X(73, SetCurrentTexturePalette, HResult, std::uint32_t) \
    X(74, GetCurrentTexturePalette, HResult, GameAddress) \
    X(75, SetScissorRect, HResult, GameAddress) \
    X(76, GetScissorRect, HResult, GameAddress) \
    X(77, SetSoftwareVertexProcessing, HResult, std::int32_t) \
    X(78, GetSoftwareVertexProcessing, std::int32_t) \
    X(79, SetNPatchMode, HResult, float) \
    X(80, GetNPatchMode, float) \
    X(81, DrawPrimitive, HResult, std::uint32_t, std::uint32_t, std::uint32_t) \
    X(82, DrawIndexedPrimitive, HResult, std::uint32_t, std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) \
    X(83, DrawPrimitiveUP, HResult, std::uint32_t, std::uint32_t, GameAddress, std::uint32_t) \
    X(84, DrawIndexedPrimitiveUP, HResult, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, GameAddress, std::uint32_t, GameAddress, std::uint32_t) \
    X(85, ProcessVertices, HResult, std::uint32_t, std::uint32_t, std::uint32_t, GameAddress, GameAddress, std::uint32_t) \
    X(86, CreateVertexDeclaration, HResult, GameAddress, GameAddress) \
    X(87, SetVertexDeclaration, HResult, GameAddress) \
    X(88, GetVertexDeclaration, HResult, GameAddress) \
    X(89, SetFVF, HResult, std::uint32_t) \
    X(90, GetFVF, HResult, GameAddress) \
    X(91, CreateVertexShader, HResult, GameAddress, GameAddress) \
    X(92, SetVertexShader, HResult, GameAddress) \
    X(93, GetVertexShader, HResult, GameAddress) \
    X(94, SetVertexShaderConstantF, HResult, std::uint32_t, GameAddress, std::uint32_t) \
    X(95, GetVertexShaderConstantF, HResult, std::uint32_t, GameAddress, std::uint32_t) \
    X(96, SetVertexShaderConstantI, HResult, std::uint32_t, GameAddress, std::uint32_t) \
    X(97, GetVertexShaderConstantI, HResult, std::uint32_t, GameAddress, std::uint32_t) \
    X(98, SetVertexShaderConstantB, HResult, std::uint32_t, GameAddress, std::uint32_t) \
    X(99, GetVertexShaderConstantB, HResult, std::uint32_t, GameAddress, std::uint32_t) \
    X(100, SetStreamSource, HResult, std::uint32_t, GameAddress, std::uint32_t, std::uint32_t) \
    X(101, GetStreamSource, HResult, std::uint32_t, GameAddress, GameAddress, GameAddress) \
    X(102, SetStreamSourceFreq, HResult, std::uint32_t, std::uint32_t) \
    X(103, GetStreamSourceFreq, HResult, std::uint32_t, GameAddress) \
    X(104, SetIndices, HResult, GameAddress) \
    X(105, GetIndices, HResult, GameAddress) \
    X(106, CreatePixelShader, HResult, GameAddress, GameAddress) \
    X(107, SetPixelShader, HResult, GameAddress) \
    X(108, GetPixelShader, HResult, GameAddress) \
    X(109, SetPixelShaderConstantF, HResult, std::uint32_t, GameAddress, std::uint32_t) \
    X(110, GetPixelShaderConstantF, HResult, std::uint32_t, GameAddress, std::uint32_t) \
    X(111, SetPixelShaderConstantI, HResult, std::uint32_t, GameAddress, std::uint32_t) \
    X(112, GetPixelShaderConstantI, HResult, std::uint32_t, GameAddress, std::uint32_t) \
    X(113, SetPixelShaderConstantB, HResult, std::uint32_t, GameAddress, std::uint32_t) \
    X(114, GetPixelShaderConstantB, HResult, std::uint32_t, GameAddress, std::uint32_t) \
    X(115, DrawRectPatch, HResult, std::uint32_t, GameAddress, GameAddress) \
    X(116, DrawTriPatch, HResult, std::uint32_t, GameAddress, GameAddress) \
    X(117, DeletePatch, HResult, std::uint32_t) \
    X(118, CreateQuery, HResult, std::uint32_t, GameAddress)

namespace host::sim::com
{
    using d3d9::HResult;

// Adapts each X entry to VELMORA_COM_METHOD_ by putting Device9 in front. Entries with no
// arguments after the device still work, because the empty variadic part is dropped by __VA_OPT__.
// For example, X(1, AddRef, std::uint32_t) becomes Method<Device9, 1> with Sig
// Stdcall<std::uint32_t(GameAddress)> and kName "AddRef". X(17, Present, HResult, four
// GameAddress) gives a Sig taking five GameAddress values, the device first.
#define VELMORA_DEVICE9_METHOD_(slot, name, result, ...) VELMORA_COM_METHOD_(Device9, slot, name, result, __VA_ARGS__)
    // Expands to a forward-declared struct Device9 and Methods<Device9> with kName
    // "IDirect3DDevice9". kCount is built as 0 followed by one +1 per entry, giving 119, and
    // kSlots holds the listed slot numbers in order. SlotsInOrder rejects at compile time any list
    // whose slot numbers differ from their positions, such as two swapped or skipped entries. The
    // list is then expanded again with the method macro into the Method specialisations. It must
    // sit inside host::sim::com, where Method and Methods are declared.
    VELMORA_COM_DESCRIBE(Device9, "IDirect3DDevice9", VELMORA_D3D9_DEVICE_METHODS, VELMORA_DEVICE9_METHOD_)
#undef VELMORA_DEVICE9_METHOD_

    template <std::uint32_t Slot>
    using DeviceMethod = Method<Device9, Slot>;

    // Adding or removing an X entry without changing the seam's kDeviceMethodCount, or the other
    // way round, fails the build here.
    static_assert(Methods<Device9>::kCount == d3d9::kDeviceMethodCount);
    // The slots the client's seam names are the table's.
    template <std::uint32_t Slot, typename Described>
    constexpr bool kSameSlot = std::is_same_v<typename DeviceMethod<Slot>::Sig, typename Described::Sig>;
    // kSameSlot compares the table's signature at the given slot with the one the seam's slot
    // constant carries, and the second test checks that the seam's index is that same slot. For
    // AddRef and Release only signature and index are checked, not the name.
    static_assert(kSameSlot<1, decltype(d3d9::slots::kAddRef)> && d3d9::slots::kAddRef.index == 1);
    static_assert(kSameSlot<2, decltype(d3d9::slots::kRelease)> && d3d9::slots::kRelease.index == 2);
    // Reset and Present are also checked by name, so a table entry with the right signature at
    // slot 16 or 17 under another name fails the build.
    static_assert(kSameSlot<16, decltype(d3d9::slots::kReset)> && d3d9::slots::kReset.index == 16 &&
                  DeviceMethod<16>::kName == "Reset");
    static_assert(kSameSlot<17, decltype(d3d9::slots::kPresent)> && d3d9::slots::kPresent.index == 17 &&
                  DeviceMethod<17>::kName == "Present");
    // IsSeamSlot picks the table entry from the seam slot's own index and then compares signature
    // and name. The index is therefore taken from the seam rather than written out, unlike the
    // kSameSlot checks around it.
    static_assert(IsSeamSlot<Device9, d3d9::slots::kCreateTexture>("CreateTexture"));
    // BeginScene and EndScene are checked by signature, index and name, the same way as Reset and
    // Present.
    static_assert(kSameSlot<41, decltype(d3d9::slots::kBeginScene)> && d3d9::slots::kBeginScene.index == 41 &&
                  DeviceMethod<41>::kName == "BeginScene");
    static_assert(kSameSlot<42, decltype(d3d9::slots::kEndScene)> && d3d9::slots::kEndScene.index == 42 &&
                  DeviceMethod<42>::kName == "EndScene");
}
