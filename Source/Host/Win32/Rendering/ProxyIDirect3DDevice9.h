#pragma once

#include "Host/Public/Direct3D9.h"

#include <d3d9.h>

namespace host::d3d9
{
    // The device the game draws with once the client has taken it over. The
    // game keeps a pointer to this object where it kept its real device, so
    // each of its calls lands here: every method forwards to the real device
    // with the same arguments and returns what it returned. Reset, Present and
    // BeginScene first tell the owner through its "before" callback; Reset and
    // Present then pass their result to the "after" callback. Callbacks are
    // the client's code called from the game and run inside the boundary.
    //
    // AddRef and Release reach the real device; the proxy has no count of its
    // own and is not freed when the device's count reaches zero.
    class ProxyIDirect3DDevice9 final : public IDirect3DDevice9
    {
    public:
        // Binds the proxy to device for its whole life, since device_ is a const pointer and
        // cannot be changed later, and stores callbacks as a member object of its own rather than
        // a reference to the caller's. The class declares no default constructor, so every proxy
        // is built through this one with both parts given.
        ProxyIDirect3DDevice9(IDirect3DDevice9* device, ProxyCallbacks callbacks);
        // Copying is deleted, and because a copy constructor is declared the compiler declares no
        // move constructor or move assignment either, so a proxy can neither be copied nor moved
        // and stays at the address the game's stored pointer refers to.
        ProxyIDirect3DDevice9(const ProxyIDirect3DDevice9&) = delete;
        ProxyIDirect3DDevice9& operator=(const ProxyIDirect3DDevice9&) = delete;

        // The interface's methods, in the order of its table.

        // IUnknown: from slot 0.
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
        // The count returned is the real device's, so the game reads the same numbers it would
        // read without the proxy. When that count reaches zero, this object stays alive and
        // device_ still holds the old address.
        ULONG STDMETHODCALLTYPE AddRef() override;
        ULONG STDMETHODCALLTYPE Release() override;

        // The device, its swap chains, cursor and gamma: from slot 3.
        HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
        UINT STDMETHODCALLTYPE GetAvailableTextureMem() override;
        HRESULT STDMETHODCALLTYPE EvictManagedResources() override;
        HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D9** direct3D) override;
        HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* caps) override;
        HRESULT STDMETHODCALLTYPE GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
        HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
        HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT xHotSpot, UINT yHotSpot,
                                                      IDirect3DSurface9* cursorBitmap) override;
        void STDMETHODCALLTYPE SetCursorPosition(int x, int y, DWORD flags) override;
        WINBOOL STDMETHODCALLTYPE ShowCursor(WINBOOL show) override;
        // A swap chain made here is its own object, so frames shown through that swap chain's
        // Present never reach this class's Present, and the callbacks there do not run for them.
        HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* presentationParameters,
                                                            IDirect3DSwapChain9** swapChain) override;
        HRESULT STDMETHODCALLTYPE GetSwapChain(UINT swapChainIndex, IDirect3DSwapChain9** swapChain) override;
        UINT STDMETHODCALLTYPE GetNumberOfSwapChains() override;
        // Reset sits in slot 16, the fourteenth entry of the group that starts at slot 3. The real
        // Reset fails while any D3DPOOL_DEFAULT resource is still held, so the before callback is
        // the point where the client's own such resources have to be released. The after callback
        // receives the result, and only on success can they be created again.
        HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* presentationParameters) override;
        // Present sits in slot 17 and takes the four arguments unchanged. Its result can be
        // D3DERR_DEVICELOST, and that value is what the after callback sees; from then on the
        // device needs TestCooperativeLevel and Reset before frames can be shown again.
        HRESULT STDMETHODCALLTYPE Present(const RECT* srcRect, const RECT* dstRect, HWND dstWindowOverride,
                                          const RGNDATA* dirtyRegion) override;
        // The surface handed back carries a reference that the caller must Release, as with every
        // COM out pointer in this class.
        HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT swapChain, UINT backBufferIndex, D3DBACKBUFFER_TYPE type,
                                                IDirect3DSurface9** backBuffer) override;
        HRESULT STDMETHODCALLTYPE GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* rasterStatus) override;
        HRESULT STDMETHODCALLTYPE SetDialogBoxMode(WINBOOL enableDialogs) override;
        void STDMETHODCALLTYPE SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) override;
        void STDMETHODCALLTYPE GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) override;

        // Resources, surface copies and render targets: from slot 23.
        HRESULT STDMETHODCALLTYPE CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                                D3DPOOL pool, IDirect3DTexture9** texture,
                                                HANDLE* sharedHandle) override;
        HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                                      D3DFORMAT format, D3DPOOL pool,
                                                      IDirect3DVolumeTexture9** volumeTexture,
                                                      HANDLE* sharedHandle) override;
        HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format,
                                                    D3DPOOL pool, IDirect3DCubeTexture9** cubeTexture,
                                                    HANDLE* sharedHandle) override;
        HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                                     IDirect3DVertexBuffer9** vertexBuffer,
                                                     HANDLE* sharedHandle) override;
        HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                    IDirect3DIndexBuffer9** indexBuffer, HANDLE* sharedHandle) override;
        HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                                     D3DMULTISAMPLE_TYPE multiSample, DWORD multisampleQuality,
                                                     WINBOOL lockable, IDirect3DSurface9** surface,
                                                     HANDLE* sharedHandle) override;
        HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                            D3DMULTISAMPLE_TYPE multiSample, DWORD multisampleQuality,
                                                            WINBOOL discard, IDirect3DSurface9** surface,
                                                            HANDLE* sharedHandle) override;
        HRESULT STDMETHODCALLTYPE UpdateSurface(IDirect3DSurface9* srcSurface, const RECT* srcRect,
                                                IDirect3DSurface9* dstSurface, const POINT* dstPoint) override;
        HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture9* sourceTexture,
                                                IDirect3DBaseTexture9* destinationTexture) override;
        HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                                      IDirect3DSurface9* destSurface) override;
        HRESULT STDMETHODCALLTYPE GetFrontBufferData(UINT swapChain, IDirect3DSurface9* destSurface) override;
        HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9* srcSurface, const RECT* srcRect,
                                              IDirect3DSurface9* dstSurface, const RECT* dstRect,
                                              D3DTEXTUREFILTERTYPE filter) override;
        HRESULT STDMETHODCALLTYPE ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;
        HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                              IDirect3DSurface9** surface,
                                                              HANDLE* sharedHandle) override;
        // Index 0 cannot be set to null. Setting a target resets the viewport to that target's
        // full size, so a viewport set beforehand is lost.
        HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9* renderTarget) override;
        HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9** renderTarget) override;
        HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9* zStencilSurface) override;
        HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9** zStencilSurface) override;

        // Scenes: from slot 41.
        HRESULT STDMETHODCALLTYPE BeginScene() override;
        // No callback runs here, so the client has no hook at the end of the game's scenes.
        HRESULT STDMETHODCALLTYPE EndScene() override;

        // Clearing, transforms, viewport, material, lights and render state: from slot 43.
        HRESULT STDMETHODCALLTYPE Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                        DWORD stencil) override;
        HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
        HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
        HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
        HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9* viewport) override;
        HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* viewport) override;
        HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL9* material) override;
        HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL9* material) override;
        HRESULT STDMETHODCALLTYPE SetLight(DWORD index, const D3DLIGHT9* light) override;
        HRESULT STDMETHODCALLTYPE GetLight(DWORD index, D3DLIGHT9* light) override;
        HRESULT STDMETHODCALLTYPE LightEnable(DWORD index, WINBOOL enable) override;
        HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD index, WINBOOL* enable) override;
        HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD index, const float* plane) override;
        HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD index, float* plane) override;
        HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
        HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;

        // State blocks and clip status: from slot 59.
        HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** stateBlock) override;
        HRESULT STDMETHODCALLTYPE BeginStateBlock() override;
        HRESULT STDMETHODCALLTYPE EndStateBlock(IDirect3DStateBlock9** stateBlock) override;
        HRESULT STDMETHODCALLTYPE SetClipStatus(const D3DCLIPSTATUS9* clipStatus) override;
        HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS9* clipStatus) override;

        // Textures and samplers: from slot 64.
        HRESULT STDMETHODCALLTYPE GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
        HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
        HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                                       DWORD* value) override;
        HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                                       DWORD value) override;
        HRESULT STDMETHODCALLTYPE GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
        HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;

        // Validation, palettes, scissor, vertex processing and N-patches: from slot 70.
        HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* numPasses) override;
        HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT paletteNumber, const PALETTEENTRY* entries) override;
        HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT paletteNumber, PALETTEENTRY* entries) override;
        HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT paletteNumber) override;
        HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT* paletteNumber) override;
        HRESULT STDMETHODCALLTYPE SetScissorRect(const RECT* rect) override;
        HRESULT STDMETHODCALLTYPE GetScissorRect(RECT* rect) override;
        HRESULT STDMETHODCALLTYPE SetSoftwareVertexProcessing(WINBOOL software) override;
        WINBOOL STDMETHODCALLTYPE GetSoftwareVertexProcessing() override;
        HRESULT STDMETHODCALLTYPE SetNPatchMode(float nSegments) override;
        float STDMETHODCALLTYPE GetNPatchMode() override;

        // Drawing: from slot 81.
        HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex,
                                                UINT primitiveCount) override;
        // baseVertexIndex is added to every index read from the index buffer. With base 100, an
        // index of 3 fetches vertex 103, and minVertexIndex and numVertices bound the range after
        // that addition.
        HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex,
                                                       UINT minVertexIndex, UINT numVertices, UINT startIndex,
                                                       UINT primCount) override;
        // stride is the size in bytes of one vertex in data. After the call, stream 0 no longer
        // has a vertex buffer bound, so a later DrawPrimitive needs SetStreamSource again.
        HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount, const void* data,
                                                  UINT stride) override;
        // Beyond what DrawPrimitiveUP clears, this call also leaves no index buffer set, so a
        // following DrawIndexedPrimitive needs SetIndices first.
        HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex,
                                                         UINT vertexCount, UINT primitiveCount, const void* indexData,
                                                         D3DFORMAT indexFormat, const void* data, UINT stride) override;
        HRESULT STDMETHODCALLTYPE ProcessVertices(UINT srcStartIndex, UINT destIndex, UINT vertexCount,
                                                  IDirect3DVertexBuffer9* destBuffer,
                                                  IDirect3DVertexDeclaration9* vertexDecl, DWORD flags) override;

        // Vertex declarations, shaders, their constants and the streams: from slot 86.
        HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                          IDirect3DVertexDeclaration9** declaration) override;
        HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override;
        HRESULT STDMETHODCALLTYPE GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) override;
        HRESULT STDMETHODCALLTYPE SetFVF(DWORD fvf) override;
        HRESULT STDMETHODCALLTYPE GetFVF(DWORD* fvf) override;
        HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* byteCode, IDirect3DVertexShader9** shader) override;
        HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* shader) override;
        HRESULT STDMETHODCALLTYPE GetVertexShader(IDirect3DVertexShader9** shader) override;
        // count is in four-float registers. A startRegister of 4 with a count of 2 writes
        // registers 4 and 5 and reads 8 floats from data.
        HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT startRegister, const float* data, UINT count) override;
        HRESULT STDMETHODCALLTYPE GetVertexShaderConstantF(UINT startRegister, float* constantData,
                                                           UINT vector4fCount) override;
        HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT startRegister, const int* data, UINT count) override;
        HRESULT STDMETHODCALLTYPE GetVertexShaderConstantI(UINT startRegister, int* constantData,
                                                           UINT vector4iCount) override;
        // Each bool register holds one WINBOOL, so count here is the number of values read from
        // data, not of four-value groups.
        HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT startRegister, const WINBOOL* data,
                                                           UINT count) override;
        HRESULT STDMETHODCALLTYPE GetVertexShaderConstantB(UINT startRegister, WINBOOL* constantData,
                                                           UINT boolCount) override;
        // offsetInBytes is where vertex 0 starts in the buffer and stride is the distance between
        // vertices. With offset 64 and stride 32, vertex 3 begins at byte 160.
        HRESULT STDMETHODCALLTYPE SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData,
                                                  UINT offsetInBytes, UINT stride) override;
        HRESULT STDMETHODCALLTYPE GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9** streamData,
                                                  UINT* offsetInBytes, UINT* stride) override;
        HRESULT STDMETHODCALLTYPE SetStreamSourceFreq(UINT streamNumber, UINT divider) override;
        HRESULT STDMETHODCALLTYPE GetStreamSourceFreq(UINT streamNumber, UINT* divider) override;
        HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9* indexData) override;
        HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer9** indexData) override;
        HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* byteCode, IDirect3DPixelShader9** shader) override;
        HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* shader) override;
        HRESULT STDMETHODCALLTYPE GetPixelShader(IDirect3DPixelShader9** shader) override;
        HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT startRegister, const float* data, UINT count) override;
        HRESULT STDMETHODCALLTYPE GetPixelShaderConstantF(UINT startRegister, float* constantData,
                                                          UINT vector4fCount) override;
        HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT startRegister, const int* data, UINT count) override;
        HRESULT STDMETHODCALLTYPE GetPixelShaderConstantI(UINT startRegister, int* constantData,
                                                          UINT vector4iCount) override;
        HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT startRegister, const WINBOOL* data, UINT count) override;
        HRESULT STDMETHODCALLTYPE GetPixelShaderConstantB(UINT startRegister, WINBOOL* constantData,
                                                          UINT boolCount) override;

        // Patches and queries: from slot 115.
        HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT handle, const float* segmentCount,
                                                const D3DRECTPATCH_INFO* patchInfo) override;
        HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT handle, const float* segmentCount,
                                               const D3DTRIPATCH_INFO* patchInfo) override;
        HRESULT STDMETHODCALLTYPE DeletePatch(UINT handle) override;
        HRESULT STDMETHODCALLTYPE CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;

        // Our own operation, after the interface's: its entries follow the
        // interface's in the table, where the game never looks.
        virtual ~ProxyIDirect3DDevice9();

    private:
        // The pointer itself is const, not the device it points to, so calls through it can still
        // change the device's state while the proxy can never point at another device.
        IDirect3DDevice9* const device_;
        // Set only by the constructor; this class has no setter, so the callbacks stay the same
        // for the life of the proxy.
        ProxyCallbacks callbacks_;
    };
}
