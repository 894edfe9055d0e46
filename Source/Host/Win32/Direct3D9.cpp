#include "Host/Public/Direct3D9.h"

#include "Host/Win32/Rendering/ProxyIDirect3DDevice9.h"
#include "Host/Win32/WideArgument.h"

#include <d3d9.h>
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
            return reinterpret_cast<T*>(static_cast<std::uintptr_t>(address));
        }

        GameAddress AddressOf(const void* pointer) noexcept
        {
            return static_cast<GameAddress>(reinterpret_cast<std::uintptr_t>(pointer));
        }

        using CreateTextureFromFileExW = HRESULT(WINAPI*)(IDirect3DDevice9*, LPCWSTR, UINT, UINT, UINT, DWORD, D3DFORMAT,
                                                          D3DPOOL, DWORD, DWORD, D3DCOLOR, D3DXIMAGE_INFO*,
                                                          PALETTEENTRY*, IDirect3DTexture9**);

        // D3DX comes with the DirectX runtime, not with Windows: it is looked
        // up when the first texture is made, so that a machine without it
        // still loads the client and gets a failure it can log.
        CreateTextureFromFileExW FindCreateTextureFromFileEx()
        {
            static const CreateTextureFromFileExW function = [] {
                HMODULE d3dx = LoadLibraryW(L"d3dx9_43.dll");
                if (d3dx == nullptr)
                {
                    return CreateTextureFromFileExW{nullptr};
                }
                return reinterpret_cast<CreateTextureFromFileExW>(
                    reinterpret_cast<void*>(GetProcAddress(d3dx, "D3DXCreateTextureFromFileExW")));
            }();
            return function;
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
        const CreateTextureFromFileExW createTexture = FindCreateTextureFromFileEx();
        if (createTexture == nullptr)
        {
            return TextureResult{static_cast<HResult>(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)), 0};
        }
        std::wstring storage;
        IDirect3DTexture9* texture = nullptr;
        const HRESULT result = createTexture(
            Pointer<IDirect3DDevice9>(device), win32::Wide(path, storage), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
            0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
        if (FAILED(result))
        {
            return TextureResult{static_cast<HResult>(result), 0};
        }
        return TextureResult{static_cast<HResult>(result), AddressOf(texture)};
    }

    std::uint32_t Release(GameAddress object)
    {
        if (object == 0)
        {
            return 0;
        }
        return Pointer<IUnknown>(object)->Release();
    }
}
