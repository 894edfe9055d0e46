/*
 * Connects the client's integer game addresses to Direct3D 9 objects. It wraps a game device in a
 * proxy that reports to callbacks, creates textures and sprites through D3DX functions found at
 * run time, and releases COM objects by address. A missing library or function comes back as an
 * HRESULT in the result rather than as an exception, with the address 0.
 */
#include "Host/Public/Direct3D9.h"

#include "Host/Win32/Rendering/ProxyIDirect3DDevice9.h"
#include "Host/Win32/WideArgument.h"

#include <d3d9.h>
#include <d3dx9core.h>
#include <d3dx9tex.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace host::d3d9
{
    namespace
    {
        template <typename T>
        T* Pointer(GameAddress address) noexcept
        {
            // The cast goes through uintptr_t in both directions, so a pointer and its address
            // name the same object.
            return reinterpret_cast<T*>(static_cast<std::uintptr_t>(address));
        }

        GameAddress AddressOf(const void* pointer) noexcept
        {
            return static_cast<GameAddress>(reinterpret_cast<std::uintptr_t>(pointer));
        }

        using CreateTextureFromFileExW = HRESULT(WINAPI*)(IDirect3DDevice9*, LPCWSTR, UINT, UINT, UINT, DWORD, D3DFORMAT,
                                                          D3DPOOL, DWORD, DWORD, D3DCOLOR, D3DXIMAGE_INFO*,
                                                          PALETTEENTRY*, IDirect3DTexture9**);
        using CreateSpriteFunction = HRESULT(WINAPI*)(IDirect3DDevice9*, ID3DXSprite**);

        // D3DX comes with the DirectX runtime, not with Windows: it is looked
        // up when it is first needed, so that a machine without it still
        // loads the client and gets a failure it can log.
        HMODULE D3dx()
        {
            // Loaded on the first call only; a failed load stays null, and every later call sees
            // the same null.
            static const HMODULE module = LoadLibraryW(L"d3dx9_43.dll");
            return module;
        }

        template <typename Function>
        struct D3dxFunction
        {
            Function function = nullptr;
            // Why there is none: the library or the function is missing.
            HResult missing = 0;
        };

        template <typename Function>
        D3dxFunction<Function> FindD3dx(const char* name)
        {
            const HMODULE module = D3dx();
            if (module == nullptr)
            {
                // No module gives ERROR_MOD_NOT_FOUND and a missing name gives
                // ERROR_PROC_NOT_FOUND, both as HRESULTs; 0 marks a found function.
                return {nullptr, static_cast<HResult>(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND))};
            }
            const auto function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
            if (function == nullptr)
            {
                return {nullptr, static_cast<HResult>(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND))};
            }
            return {function, 0};
        }
    }

    GameAddress CreateDeviceProxy(GameAddress device, ProxyCallbacks callbacks)
    {
        if (device == 0)
        {
            throw std::invalid_argument("there is no device to take over");
        }
        // Never deleted: the game holds the proxy as its device until the
        // process ends.
        auto* proxy = new ProxyIDirect3DDevice9(Pointer<IDirect3DDevice9>(device), std::move(callbacks));
        // The address returned is that of the proxy's IDirect3DDevice9 base, so the game calls
        // through it as through its own device.
        return AddressOf(static_cast<IDirect3DDevice9*>(proxy));
    }

    TextureResult CreateTextureFromFile(GameAddress device, std::u16string_view path)
    {
        // The file functions stop at the first NUL: a path holding one would
        // name another file.
        if (path.find(u'\0') != std::u16string_view::npos)
        {
            return TextureResult{static_cast<HResult>(D3DERR_INVALIDCALL), 0};
        }
        // The lookup runs once per process and its outcome is cached, including failure, so a
        // missing library is never retried.
        static const auto createTexture = FindD3dx<CreateTextureFromFileExW>("D3DXCreateTextureFromFileExW");
        if (createTexture.function == nullptr)
        {
            return TextureResult{createTexture.missing, 0};
        }
        std::wstring storage;
        IDirect3DTexture9* texture = nullptr;
        // D3DX_DEFAULT takes size, mip levels and filters from the file, D3DFMT_UNKNOWN keeps the
        // file's format, and colour key 0 turns keying off. D3DPOOL_MANAGED lets the runtime
        // restore the texture after a device reset.
        const HRESULT result = createTexture.function(
            Pointer<IDirect3DDevice9>(device), win32::Wide(path, storage), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
            0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
        if (FAILED(result))
        {
            return TextureResult{static_cast<HResult>(result), 0};
        }
        // The texture's reference passes to the caller, who gives it back through Release.
        return TextureResult{static_cast<HResult>(result), AddressOf(texture)};
    }

    SpriteResult CreateSprite(GameAddress device)
    {
        if (device == 0)
        {
            return SpriteResult{static_cast<HResult>(D3DERR_INVALIDCALL), 0};
        }
        static const auto createSprite = FindD3dx<CreateSpriteFunction>("D3DXCreateSprite");
        if (createSprite.function == nullptr)
        {
            return SpriteResult{createSprite.missing, 0};
        }
        ID3DXSprite* sprite = nullptr;
        const HRESULT result = createSprite.function(Pointer<IDirect3DDevice9>(device), &sprite);
        if (FAILED(result))
        {
            return SpriteResult{static_cast<HResult>(result), 0};
        }
        if (sprite == nullptr)
        {
            // Success without a sprite would be used as one.
            return SpriteResult{static_cast<HResult>(E_POINTER), 0};
        }
        return SpriteResult{static_cast<HResult>(result), AddressOf(sprite)};
    }

    std::uint32_t Release(GameAddress object)
    {
        if (object == 0)
        {
            return 0;
        }
        // Returns the reference count that IUnknown::Release reports; a zero address does nothing
        // and returns 0.
        return Pointer<IUnknown>(object)->Release();
    }
}
