/*
 * Wraps a real Direct3D 9 device so that the game calls this object in its place. Each interface
 * method passes its arguments to device_ and returns whatever the device returns. Reset, Present
 * and BeginScene also run the owner's callbacks. Reset and Present run one callback before the
 * device call and one after it, which also receives the result; BeginScene runs one only before.
 * Pointer arguments reach the callbacks as GameAddress numbers, and each callback runs through
 * host::boundary::Enter. The proxy holds only the device pointer and the callbacks, and leaves
 * reference counts and interface queries to the device.
 */
#include "Host/Win32/Rendering/ProxyIDirect3DDevice9.h"

#include "Host/Public/Boundary.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace host::d3d9
{
    // AddressOf stores whole pointers in a GameAddress, so it loses nothing only in a build whose
    // pointers have the same size. This check stops any other build at compile time, before any
    // address reaches a callback.
    static_assert(sizeof(void*) == sizeof(GameAddress), "the game is a 32-bit process: a pointer is a GameAddress");
    // Both conditions are needed for static_cast<HResult> to keep a device result bit for bit.
    // Failing HRESULTs are negative, so a failure reaches the after-callbacks as a negative
    // HResult, and a success as zero or a positive HResult.
    static_assert(sizeof(HRESULT) == sizeof(HResult) && std::is_signed_v<HRESULT>,
                  "HResult carries a device result unchanged");
    // The class can only be instantiated if it overrides every pure virtual method of
    // IDirect3DDevice9. If a forwarder is left out, this assert fails here with a clear message,
    // rather than wherever the proxy is first constructed.
    static_assert(!std::is_abstract_v<ProxyIDirect3DDevice9>, "every method of the interface is forwarded");

    namespace
    {
        // Turns a pointer argument into the number that is handed to callbacks. The callbacks
        // receive only this number and never a typed pointer, so reading what it points at is
        // their own business. A null argument comes out as 0.
        GameAddress AddressOf(const void* pointer) noexcept
        {
            // The cast goes through uintptr_t because a pointer cannot be static_cast to an
            // integer. The narrowing to GameAddress is exact because of the size check above.
            return static_cast<GameAddress>(reinterpret_cast<std::uintptr_t>(pointer));
        }

        // Runs the owner's callback, when it set one. It is the client's code
        // reached from the game's call, so nothing it throws may leave here.
        template <typename Callback, typename... Args>
        void Notify(const Callback& callback, const Args&... args)
        {
            // An empty callback is skipped entirely and never enters the boundary, so a proxy
            // built with no callbacks costs only this test on each hooked call.
            if (callback)
            {
                // The lambda captures the callback and the arguments by reference, so it relies on
                // Enter running it before Notify returns. The arguments reach the callback as
                // const references to the caller's locals, which stay alive until Notify returns.
                host::boundary::Enter([&] { callback(args...); });
            }
        }
    }

    // device_ is stored exactly as given, and the constructor calls no AddRef on it. The device
    // has to stay alive for as long as the proxy forwards to it, and whoever builds the proxy must
    // arrange that.
    ProxyIDirect3DDevice9::ProxyIDirect3DDevice9(IDirect3DDevice9* device, ProxyCallbacks callbacks)
        : device_(device), callbacks_(std::move(callbacks))
    {
    }

    // The destructor is defaulted, so it releases nothing on device_. Destroying the proxy leaves
    // the device's reference count exactly where the game's own AddRef and Release calls put it.
    ProxyIDirect3DDevice9::~ProxyIDirect3DDevice9() = default;

    // IUnknown: from slot 0.

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::QueryInterface(REFIID iid, void** object)
    {
        // The interface pointer written to object comes from the real device. Calls the game then
        // makes through that pointer go to the device directly, bypassing this proxy and its
        // callbacks.
        return device_->QueryInterface(iid, object);
    }

    ULONG STDMETHODCALLTYPE ProxyIDirect3DDevice9::AddRef()
    {
        // The count returned and kept is the device's. The proxy has no count of its own, so
        // AddRef and Release on the proxy change only the device's lifetime.
        return device_->AddRef();
    }

    ULONG STDMETHODCALLTYPE ProxyIDirect3DDevice9::Release()
    {
        // When this call brings the device's count to zero the device is freed. Nothing here frees
        // the proxy, whose lifetime is set by whoever created it.
        return device_->Release();
    }

    // The device, its swap chains, cursor and gamma: from slot 3.

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::TestCooperativeLevel()
    {
        // From here to GetGammaRamp, every method other than Reset and Present only forwards. The
        // proxy keeps no record of swap chains, cursor or gamma, so each answer is the device's
        // current one.
        return device_->TestCooperativeLevel();
    }

    UINT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetAvailableTextureMem()
    {
        return device_->GetAvailableTextureMem();
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::EvictManagedResources()
    {
        return device_->EvictManagedResources();
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetDirect3D(IDirect3D9** direct3D)
    {
        // The IDirect3D9 handed back comes from the device, not from the proxy, so any object the
        // game creates through it is not wrapped.
        return device_->GetDirect3D(direct3D);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetDeviceCaps(D3DCAPS9* caps)
    {
        return device_->GetDeviceCaps(caps);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode)
    {
        return device_->GetDisplayMode(swapChain, mode);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters)
    {
        return device_->GetCreationParameters(parameters);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetCursorProperties(UINT xHotSpot, UINT yHotSpot,
                                                                         IDirect3DSurface9* cursorBitmap)
    {
        return device_->SetCursorProperties(xHotSpot, yHotSpot, cursorBitmap);
    }

    void STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetCursorPosition(int x, int y, DWORD flags)
    {
        // This method and the two gamma methods return void in the interface's table, so there is
        // no result to pass back.
        device_->SetCursorPosition(x, y, flags);
    }

    WINBOOL STDMETHODCALLTYPE ProxyIDirect3DDevice9::ShowCursor(WINBOOL show)
    {
        return device_->ShowCursor(show);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::CreateAdditionalSwapChain(
        D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DSwapChain9** swapChain)
    {
        return device_->CreateAdditionalSwapChain(presentationParameters, swapChain);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetSwapChain(UINT swapChainIndex, IDirect3DSwapChain9** swapChain)
    {
        // A swap chain fetched here is the device's own object. A Present made on that swap chain
        // goes to the device directly and does not reach this class's Present callbacks.
        return device_->GetSwapChain(swapChainIndex, swapChain);
    }

    UINT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetNumberOfSwapChains()
    {
        return device_->GetNumberOfSwapChains();
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS* presentationParameters)
    {
        // The address is computed once and passed to both callbacks, so before and after see the
        // same value. The device itself still receives the original pointer, unchanged.
        const GameAddress parameters = AddressOf(presentationParameters);
        // beforeReset runs before the device is reset. Because Notify contains anything the
        // callback throws, the device's Reset still runs if the callback fails.
        Notify(callbacks_.beforeReset, parameters);
        // The result is held in a local so that it can go both to afterReset and back to the game.
        const HRESULT result = device_->Reset(presentationParameters);
        // afterReset runs whether or not the reset succeeded, so the callback has to check the
        // result it receives. A failed reset arrives as a negative value, and the same parameters
        // address follows the result.
        Notify(callbacks_.afterReset, static_cast<HResult>(result), parameters);
        // The game always gets the device's own result; no callback can replace it or turn a
        // failure into a success.
        return result;
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::Present(const RECT* srcRect, const RECT* dstRect,
                                                             HWND dstWindowOverride, const RGNDATA* dirtyRegion)
    {
        // All four pointers are converted before either callback runs. beforePresent and
        // afterPresent therefore get identical values in the same order: source, destination,
        // window, region.
        const GameAddress source = AddressOf(srcRect);
        const GameAddress destination = AddressOf(dstRect);
        // The window handle is converted the same way as the pointers, so a null handle reaches
        // the callbacks as 0, just as a null rectangle or region does.
        const GameAddress window = AddressOf(dstWindowOverride);
        const GameAddress region = AddressOf(dirtyRegion);
        // beforePresent runs before the frame is handed to the device, so anything the callback
        // draws lands in the frame that this Present shows.
        Notify(callbacks_.beforePresent, source, destination, window, region);
        const HRESULT result = device_->Present(srcRect, dstRect, dstWindowOverride, dirtyRegion);
        // afterPresent receives the device's result first, followed by the same four addresses. It
        // runs on failure as well, so it must check the result.
        Notify(callbacks_.afterPresent, static_cast<HResult>(result), source, destination, window, region);
        // The result comes from the device alone; nothing the callbacks do can change what the
        // game sees from Present.
        return result;
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetBackBuffer(UINT swapChain, UINT backBufferIndex,
                                                                   D3DBACKBUFFER_TYPE type,
                                                                   IDirect3DSurface9** backBuffer)
    {
        // The back buffer surface comes from the device; the proxy neither wraps it nor keeps a
        // reference to it.
        return device_->GetBackBuffer(swapChain, backBufferIndex, type, backBuffer);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* rasterStatus)
    {
        return device_->GetRasterStatus(swapChain, rasterStatus);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetDialogBoxMode(WINBOOL enableDialogs)
    {
        return device_->SetDialogBoxMode(enableDialogs);
    }

    void STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp)
    {
        device_->SetGammaRamp(swapChain, flags, ramp);
    }

    void STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp)
    {
        device_->GetGammaRamp(swapChain, ramp);
    }

    // Resources, surface copies and render targets: from slot 23.

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                                                   D3DFORMAT format, D3DPOOL pool,
                                                                   IDirect3DTexture9** texture, HANDLE* sharedHandle)
    {
        // Resources created from here on are made by the real device and handed to the game
        // directly. The proxy does not track them, so it has nothing to release around Reset and
        // nothing to hold back from it.
        return device_->CreateTexture(width, height, levels, usage, format, pool, texture, sharedHandle);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::CreateVolumeTexture(UINT width, UINT height, UINT depth,
                                                                         UINT levels, DWORD usage, D3DFORMAT format,
                                                                         D3DPOOL pool,
                                                                         IDirect3DVolumeTexture9** volumeTexture,
                                                                         HANDLE* sharedHandle)
    {
        return device_->CreateVolumeTexture(width, height, depth, levels, usage, format, pool, volumeTexture,
                                            sharedHandle);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage,
                                                                       D3DFORMAT format, D3DPOOL pool,
                                                                       IDirect3DCubeTexture9** cubeTexture,
                                                                       HANDLE* sharedHandle)
    {
        return device_->CreateCubeTexture(edgeLength, levels, usage, format, pool, cubeTexture, sharedHandle);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf,
                                                                        D3DPOOL pool,
                                                                        IDirect3DVertexBuffer9** vertexBuffer,
                                                                        HANDLE* sharedHandle)
    {
        return device_->CreateVertexBuffer(length, usage, fvf, pool, vertexBuffer, sharedHandle);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format,
                                                                       D3DPOOL pool,
                                                                       IDirect3DIndexBuffer9** indexBuffer,
                                                                       HANDLE* sharedHandle)
    {
        return device_->CreateIndexBuffer(length, usage, format, pool, indexBuffer, sharedHandle);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                                                        D3DMULTISAMPLE_TYPE multiSample,
                                                                        DWORD multisampleQuality, WINBOOL lockable,
                                                                        IDirect3DSurface9** surface,
                                                                        HANDLE* sharedHandle)
    {
        return device_->CreateRenderTarget(width, height, format, multiSample, multisampleQuality, lockable, surface,
                                           sharedHandle);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::CreateDepthStencilSurface(
        UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD multisampleQuality,
        WINBOOL discard, IDirect3DSurface9** surface, HANDLE* sharedHandle)
    {
        return device_->CreateDepthStencilSurface(width, height, format, multiSample, multisampleQuality, discard,
                                                  surface, sharedHandle);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::UpdateSurface(IDirect3DSurface9* srcSurface, const RECT* srcRect,
                                                                   IDirect3DSurface9* dstSurface, const POINT* dstPoint)
    {
        // Surface copies and fills receive the game's surfaces and rectangles untouched; the proxy
        // reads none of them.
        return device_->UpdateSurface(srcSurface, srcRect, dstSurface, dstPoint);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::UpdateTexture(IDirect3DBaseTexture9* sourceTexture,
                                                                   IDirect3DBaseTexture9* destinationTexture)
    {
        return device_->UpdateTexture(sourceTexture, destinationTexture);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                                                         IDirect3DSurface9* destSurface)
    {
        return device_->GetRenderTargetData(renderTarget, destSurface);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetFrontBufferData(UINT swapChain, IDirect3DSurface9* destSurface)
    {
        return device_->GetFrontBufferData(swapChain, destSurface);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::StretchRect(IDirect3DSurface9* srcSurface, const RECT* srcRect,
                                                                 IDirect3DSurface9* dstSurface, const RECT* dstRect,
                                                                 D3DTEXTUREFILTERTYPE filter)
    {
        return device_->StretchRect(srcSurface, srcRect, dstSurface, dstRect, filter);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::ColorFill(IDirect3DSurface9* surface, const RECT* rect,
                                                               D3DCOLOR color)
    {
        return device_->ColorFill(surface, rect, color);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::CreateOffscreenPlainSurface(UINT width, UINT height,
                                                                                 D3DFORMAT format, D3DPOOL pool,
                                                                                 IDirect3DSurface9** surface,
                                                                                 HANDLE* sharedHandle)
    {
        return device_->CreateOffscreenPlainSurface(width, height, format, pool, surface, sharedHandle);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetRenderTarget(DWORD renderTargetIndex,
                                                                     IDirect3DSurface9* renderTarget)
    {
        // Render target changes go straight to the device, and the proxy remembers no current
        // target. A callback that needs to know the target has to ask the device.
        return device_->SetRenderTarget(renderTargetIndex, renderTarget);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetRenderTarget(DWORD renderTargetIndex,
                                                                     IDirect3DSurface9** renderTarget)
    {
        return device_->GetRenderTarget(renderTargetIndex, renderTarget);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* zStencilSurface)
    {
        return device_->SetDepthStencilSurface(zStencilSurface);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** zStencilSurface)
    {
        return device_->GetDepthStencilSurface(zStencilSurface);
    }

    // Scenes: from slot 41.

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::BeginScene()
    {
        // The callback runs before the device starts the scene. No after-callback exists, so no
        // callback ever sees BeginScene's result.
        Notify(callbacks_.beforeBeginScene);
        // The device's result is returned directly, and the device still begins the scene even if
        // the callback threw, because Notify contains the exception.
        return device_->BeginScene();
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::EndScene()
    {
        // EndScene is forwarded with no callback, even though its slot is among those checked
        // against the interface's table at compile time.
        return device_->EndScene();
    }

    // Clearing, transforms, viewport, material, lights and render state: from slot 43.

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags,
                                                           D3DCOLOR color, float z, DWORD stencil)
    {
        // Clear is forwarded as is, including the float depth value; a clear issued by a callback
        // goes to the same device.
        return device_->Clear(rectCount, rects, flags, color, z, stencil);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
    {
        return device_->SetTransform(state, matrix);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
    {
        return device_->GetTransform(state, matrix);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::MultiplyTransform(D3DTRANSFORMSTATETYPE state,
                                                                       const D3DMATRIX* matrix)
    {
        return device_->MultiplyTransform(state, matrix);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetViewport(const D3DVIEWPORT9* viewport)
    {
        return device_->SetViewport(viewport);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetViewport(D3DVIEWPORT9* viewport)
    {
        return device_->GetViewport(viewport);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetMaterial(const D3DMATERIAL9* material)
    {
        return device_->SetMaterial(material);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetMaterial(D3DMATERIAL9* material)
    {
        return device_->GetMaterial(material);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetLight(DWORD index, const D3DLIGHT9* light)
    {
        return device_->SetLight(index, light);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetLight(DWORD index, D3DLIGHT9* light)
    {
        return device_->GetLight(index, light);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::LightEnable(DWORD index, WINBOOL enable)
    {
        return device_->LightEnable(index, enable);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetLightEnable(DWORD index, WINBOOL* enable)
    {
        return device_->GetLightEnable(index, enable);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetClipPlane(DWORD index, const float* plane)
    {
        return device_->SetClipPlane(index, plane);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetClipPlane(DWORD index, float* plane)
    {
        return device_->GetClipPlane(index, plane);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
    {
        // Render states pass through without being cached, so the device stays the only record of
        // the current state.
        return device_->SetRenderState(state, value);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
    {
        return device_->GetRenderState(state, value);
    }

    // State blocks and clip status: from slot 59.

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::CreateStateBlock(D3DSTATEBLOCKTYPE type,
                                                                      IDirect3DStateBlock9** stateBlock)
    {
        return device_->CreateStateBlock(type, stateBlock);
    }

    // Every setter forwards to the same device, so state the game sets through the proxy between
    // BeginStateBlock and EndStateBlock is recorded in the block by the device itself.
    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::BeginStateBlock()
    {
        return device_->BeginStateBlock();
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::EndStateBlock(IDirect3DStateBlock9** stateBlock)
    {
        // The state block that is handed back belongs to the device; applying it later never
        // touches the proxy.
        return device_->EndStateBlock(stateBlock);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetClipStatus(const D3DCLIPSTATUS9* clipStatus)
    {
        return device_->SetClipStatus(clipStatus);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetClipStatus(D3DCLIPSTATUS9* clipStatus)
    {
        return device_->GetClipStatus(clipStatus);
    }

    // Textures and samplers: from slot 64.

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
    {
        // GetTexture hands back whatever texture the device has bound to that stage, including any
        // bound earlier through a callback.
        return device_->GetTexture(stage, texture);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
    {
        return device_->SetTexture(stage, texture);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                                                          DWORD* value)
    {
        return device_->GetTextureStageState(stage, type, value);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                                                          DWORD value)
    {
        return device_->SetTextureStageState(stage, type, value);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type,
                                                                     DWORD* value)
    {
        return device_->GetSamplerState(sampler, type, value);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type,
                                                                     DWORD value)
    {
        return device_->SetSamplerState(sampler, type, value);
    }

    // Validation, palettes, scissor, vertex processing and N-patches: from slot 70.

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::ValidateDevice(DWORD* numPasses)
    {
        // ValidateDevice checks the device's state exactly as the game left it, because the proxy
        // adds no state of its own.
        return device_->ValidateDevice(numPasses);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetPaletteEntries(UINT paletteNumber, const PALETTEENTRY* entries)
    {
        return device_->SetPaletteEntries(paletteNumber, entries);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetPaletteEntries(UINT paletteNumber, PALETTEENTRY* entries)
    {
        return device_->GetPaletteEntries(paletteNumber, entries);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetCurrentTexturePalette(UINT paletteNumber)
    {
        return device_->SetCurrentTexturePalette(paletteNumber);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetCurrentTexturePalette(UINT* paletteNumber)
    {
        return device_->GetCurrentTexturePalette(paletteNumber);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetScissorRect(const RECT* rect)
    {
        return device_->SetScissorRect(rect);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetScissorRect(RECT* rect)
    {
        return device_->GetScissorRect(rect);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetSoftwareVertexProcessing(WINBOOL software)
    {
        return device_->SetSoftwareVertexProcessing(software);
    }

    WINBOOL STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetSoftwareVertexProcessing()
    {
        return device_->GetSoftwareVertexProcessing();
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetNPatchMode(float nSegments)
    {
        return device_->SetNPatchMode(nSegments);
    }

    float STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetNPatchMode()
    {
        // A float result is forwarded like any other; the stdcall signature declared by the
        // interface decides how it is returned.
        return device_->GetNPatchMode();
    }

    // Drawing: from slot 81.

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex,
                                                                   UINT primitiveCount)
    {
        // Draw calls carry no callback, so the proxy adds no work to the game's per-draw path
        // beyond one indirect call.
        return device_->DrawPrimitive(primitiveType, startVertex, primitiveCount);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType,
                                                                          INT baseVertexIndex, UINT minVertexIndex,
                                                                          UINT numVertices, UINT startIndex,
                                                                          UINT primCount)
    {
        return device_->DrawIndexedPrimitive(primitiveType, baseVertexIndex, minVertexIndex, numVertices, startIndex,
                                             primCount);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType,
                                                                     UINT primitiveCount, const void* data, UINT stride)
    {
        // The vertex data pointer goes to the device without being read here, so the game's vertex
        // memory is not copied or checked.
        return device_->DrawPrimitiveUP(primitiveType, primitiveCount, data, stride);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType,
                                                                            UINT minVertexIndex, UINT vertexCount,
                                                                            UINT primitiveCount, const void* indexData,
                                                                            D3DFORMAT indexFormat, const void* data,
                                                                            UINT stride)
    {
        return device_->DrawIndexedPrimitiveUP(primitiveType, minVertexIndex, vertexCount, primitiveCount, indexData,
                                               indexFormat, data, stride);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::ProcessVertices(UINT srcStartIndex, UINT destIndex,
                                                                     UINT vertexCount,
                                                                     IDirect3DVertexBuffer9* destBuffer,
                                                                     IDirect3DVertexDeclaration9* vertexDecl,
                                                                     DWORD flags)
    {
        return device_->ProcessVertices(srcStartIndex, destIndex, vertexCount, destBuffer, vertexDecl, flags);
    }

    // Vertex declarations, shaders, their constants and the streams: from slot 86.

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                                             IDirect3DVertexDeclaration9** declaration)
    {
        // Declarations, shaders and buffers created here belong to the device, as every created
        // resource does in this class.
        return device_->CreateVertexDeclaration(elements, declaration);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl)
    {
        return device_->SetVertexDeclaration(decl);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetVertexDeclaration(IDirect3DVertexDeclaration9** decl)
    {
        return device_->GetVertexDeclaration(decl);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetFVF(DWORD fvf)
    {
        return device_->SetFVF(fvf);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetFVF(DWORD* fvf)
    {
        return device_->GetFVF(fvf);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::CreateVertexShader(const DWORD* byteCode,
                                                                        IDirect3DVertexShader9** shader)
    {
        return device_->CreateVertexShader(byteCode, shader);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetVertexShader(IDirect3DVertexShader9* shader)
    {
        return device_->SetVertexShader(shader);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetVertexShader(IDirect3DVertexShader9** shader)
    {
        return device_->GetVertexShader(shader);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetVertexShaderConstantF(UINT startRegister, const float* data,
                                                                              UINT count)
    {
        // The constant arrays go to the device as given; any rule tying count to the register
        // range is the device's to enforce.
        return device_->SetVertexShaderConstantF(startRegister, data, count);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetVertexShaderConstantF(UINT startRegister, float* constantData,
                                                                              UINT vector4fCount)
    {
        return device_->GetVertexShaderConstantF(startRegister, constantData, vector4fCount);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetVertexShaderConstantI(UINT startRegister, const int* data,
                                                                              UINT count)
    {
        return device_->SetVertexShaderConstantI(startRegister, data, count);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetVertexShaderConstantI(UINT startRegister, int* constantData,
                                                                              UINT vector4iCount)
    {
        return device_->GetVertexShaderConstantI(startRegister, constantData, vector4iCount);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetVertexShaderConstantB(UINT startRegister, const WINBOOL* data,
                                                                              UINT count)
    {
        return device_->SetVertexShaderConstantB(startRegister, data, count);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetVertexShaderConstantB(UINT startRegister, WINBOOL* constantData,
                                                                              UINT boolCount)
    {
        return device_->GetVertexShaderConstantB(startRegister, constantData, boolCount);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetStreamSource(UINT streamNumber,
                                                                     IDirect3DVertexBuffer9* streamData,
                                                                     UINT offsetInBytes, UINT stride)
    {
        // Stream bindings go straight through, and the proxy remembers none of them.
        return device_->SetStreamSource(streamNumber, streamData, offsetInBytes, stride);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetStreamSource(UINT streamNumber,
                                                                     IDirect3DVertexBuffer9** streamData,
                                                                     UINT* offsetInBytes, UINT* stride)
    {
        return device_->GetStreamSource(streamNumber, streamData, offsetInBytes, stride);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetStreamSourceFreq(UINT streamNumber, UINT divider)
    {
        return device_->SetStreamSourceFreq(streamNumber, divider);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetStreamSourceFreq(UINT streamNumber, UINT* divider)
    {
        return device_->GetStreamSourceFreq(streamNumber, divider);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetIndices(IDirect3DIndexBuffer9* indexData)
    {
        return device_->SetIndices(indexData);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetIndices(IDirect3DIndexBuffer9** indexData)
    {
        return device_->GetIndices(indexData);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::CreatePixelShader(const DWORD* byteCode,
                                                                       IDirect3DPixelShader9** shader)
    {
        return device_->CreatePixelShader(byteCode, shader);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetPixelShader(IDirect3DPixelShader9* shader)
    {
        return device_->SetPixelShader(shader);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetPixelShader(IDirect3DPixelShader9** shader)
    {
        return device_->GetPixelShader(shader);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetPixelShaderConstantF(UINT startRegister, const float* data,
                                                                             UINT count)
    {
        return device_->SetPixelShaderConstantF(startRegister, data, count);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetPixelShaderConstantF(UINT startRegister, float* constantData,
                                                                             UINT vector4fCount)
    {
        return device_->GetPixelShaderConstantF(startRegister, constantData, vector4fCount);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetPixelShaderConstantI(UINT startRegister, const int* data,
                                                                             UINT count)
    {
        return device_->SetPixelShaderConstantI(startRegister, data, count);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetPixelShaderConstantI(UINT startRegister, int* constantData,
                                                                             UINT vector4iCount)
    {
        return device_->GetPixelShaderConstantI(startRegister, constantData, vector4iCount);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::SetPixelShaderConstantB(UINT startRegister, const WINBOOL* data,
                                                                             UINT count)
    {
        return device_->SetPixelShaderConstantB(startRegister, data, count);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::GetPixelShaderConstantB(UINT startRegister, WINBOOL* constantData,
                                                                             UINT boolCount)
    {
        return device_->GetPixelShaderConstantB(startRegister, constantData, boolCount);
    }

    // Patches and queries: from slot 115.

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::DrawRectPatch(UINT handle, const float* segmentCount,
                                                                   const D3DRECTPATCH_INFO* patchInfo)
    {
        // The patch handle is passed through unchanged; the proxy keeps no table of patch handles.
        return device_->DrawRectPatch(handle, segmentCount, patchInfo);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::DrawTriPatch(UINT handle, const float* segmentCount,
                                                                  const D3DTRIPATCH_INFO* patchInfo)
    {
        return device_->DrawTriPatch(handle, segmentCount, patchInfo);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::DeletePatch(UINT handle)
    {
        return device_->DeletePatch(handle);
    }

    HRESULT STDMETHODCALLTYPE ProxyIDirect3DDevice9::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query)
    {
        // CreateQuery is the last method in this class, and together with the not-abstract check
        // at the top it completes the set of forwarded methods; the query object comes from the
        // device.
        return device_->CreateQuery(type, query);
    }
}
