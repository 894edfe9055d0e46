#include "Host/DevTools/PngDecoder.h"

#include "Host/DevTools/PngHeader.h"

#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

#include <cstdio>
#include <string>
#include <utility>

// PNG files through the Windows Imaging Component: a stream over the bytes,
// the PNG decoder, its first frame, and a format converter to 8-bit RGBA
// whose pixels are copied out. WIC is reached through COM, which the calling
// thread joins for the length of the call when it has not joined it already.
namespace host::devtools
{
    namespace
    {
        // Owns one reference to a COM object.
        template <typename Interface>
        class ComRef
        {
        public:
            ComRef() = default;
            ComRef(const ComRef&) = delete;
            ComRef& operator=(const ComRef&) = delete;
            ~ComRef()
            {
                if (object_ != nullptr)
                {
                    object_->Release();
                }
            }

            Interface* operator->() const noexcept
            {
                return object_;
            }
            Interface* Get() const noexcept
            {
                return object_;
            }
            // Where a call that hands out a reference puts it.
            Interface** Out() noexcept
            {
                return &object_;
            }

        private:
            Interface* object_ = nullptr;
        };

        // The calling thread in a COM apartment while this lives. A thread
        // already in one (a single-threaded apartment included) stays in it.
        class ComApartment
        {
        public:
            ComApartment();
            ComApartment(const ComApartment&) = delete;
            ComApartment& operator=(const ComApartment&) = delete;
            ~ComApartment()
            {
                if (joined_)
                {
                    CoUninitialize();
                }
            }

        private:
            bool joined_ = false;
        };

        [[noreturn]] void Fail(const char* step, HRESULT result)
        {
            char text[160];
            std::snprintf(text, sizeof(text), "cannot read the PNG data: %s failed (HRESULT 0x%08lX)", step,
                          static_cast<unsigned long>(result));
            throw FrameError(text);
        }

        void Check(HRESULT result, const char* step)
        {
            if (FAILED(result))
            {
                Fail(step, result);
            }
        }

        ComApartment::ComApartment()
        {
            const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            if (SUCCEEDED(result))
            {
                // S_FALSE too: every successful call is paired with an
                // uninitialisation.
                joined_ = true;
            }
            else if (result != RPC_E_CHANGED_MODE)
            {
                Fail("joining COM", result);
            }
        }

        // B, G, R, A to R, G, B, A in place.
        void SwapRedAndBlue(std::vector<std::uint8_t>& pixels)
        {
            for (std::size_t at = 0; at + 3 < pixels.size(); at += 4)
            {
                std::swap(pixels[at], pixels[at + 2]);
            }
        }
    }

    DecodedImage DecodePng(std::span<const std::uint8_t> png, std::uint32_t maxWidth, std::uint32_t maxHeight)
    {
        CheckPngHeader(png, maxWidth, maxHeight);
        if (png.size() > MAXDWORD)
        {
            throw FrameError("the PNG data is larger than 4 GiB");
        }

        // Declared first, so that it ends after every object below.
        const ComApartment apartment;
        ComRef<IWICImagingFactory> factory;
        Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWICImagingFactory),
                               reinterpret_cast<void**>(factory.Out())),
              "creating the imaging factory");

        ComRef<IWICStream> stream;
        Check(factory->CreateStream(stream.Out()), "creating a stream");
        // The stream only reads the bytes.
        Check(stream->InitializeFromMemory(const_cast<BYTE*>(png.data()), static_cast<DWORD>(png.size())),
              "opening the bytes");

        ComRef<IWICBitmapDecoder> decoder;
        Check(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.Out()), "creating the PNG decoder");
        Check(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand), "reading the PNG header");
        ComRef<IWICBitmapFrameDecode> frame;
        Check(decoder->GetFrame(0, frame.Out()), "reading the picture");

        UINT width = 0;
        UINT height = 0;
        Check(frame->GetSize(&width, &height), "reading the picture's size");
        CheckPngSize(width, height, maxWidth, maxHeight);
        const unsigned long long stride = 4ull * width;
        const unsigned long long size = stride * height;
        if (size > MAXUINT)
        {
            throw FrameError("the PNG picture is " + std::to_string(width) + "x" + std::to_string(height) +
                             " pixels, too large to convert");
        }

        WICPixelFormatGUID stored{};
        Check(frame->GetPixelFormat(&stored), "reading the picture's pixel format");
        ComRef<IWICFormatConverter> converter;
        Check(factory->CreateFormatConverter(converter.Out()), "creating a format converter");
        // RGBA is a converter target from Windows 8 on; before, the pixels
        // come as BGRA and trade bytes here. Both keep alpha as stored.
        BOOL toRgba = FALSE;
        if (FAILED(converter->CanConvert(stored, GUID_WICPixelFormat32bppRGBA, &toRgba)))
        {
            toRgba = FALSE;
        }
        Check(converter->Initialize(frame.Get(), toRgba ? GUID_WICPixelFormat32bppRGBA : GUID_WICPixelFormat32bppBGRA,
                                    WICBitmapDitherTypeNone, nullptr, 0.0, WICBitmapPaletteTypeCustom),
              "converting to 8-bit RGBA");

        DecodedImage image;
        image.width = width;
        image.height = height;
        image.rgba.resize(static_cast<std::size_t>(size));
        Check(converter->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(size), image.rgba.data()),
              "decoding the pixels");
        if (!toRgba)
        {
            SwapRedAndBlue(image.rgba);
        }
        return image;
    }
}
