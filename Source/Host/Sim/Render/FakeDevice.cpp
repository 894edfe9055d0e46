/*
 * Simulates a Direct3D 9 device on OpenGL. Each device owns a framebuffer whose one RGBA texture
 * is the back buffer, and a method table placed in game memory routes the game's calls on each
 * slot to the members here. Devices live in a process-wide map keyed by their game object's
 * address, so At can turn the game's this-pointer back into the C++ object. BeginScene, Clear and
 * EndScene work on the back buffer. Present copies it out top-down, and Reset replaces it once
 * nothing holds device memory. At zero references, Release frees the GL objects but keeps the
 * device in the map.
 */
#include "Host/Sim/Render/FakeDevice.h"

#include "Host/Public/Memory.h"
#include "Host/Sim/Render/D3D9Codes.h"
#include "Host/Sim/Render/DeviceMethods.h"
#include "Host/Sim/Render/FakeSprite.h"
#include "Host/Sim/Render/FakeTexture.h"
#include "Host/Sim/Render/Gl.h"
#include "Host/Sim/Render/GlContext.h"
#include "Host/Sim/Scenario/Trace.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host::sim
{
    namespace
    {
        using namespace d3d9_codes;

        // D3DRECT
        struct ClearRect
        {
            // x1 and y1 are the near edges and x2 and y2 the far ones, so x2 - x1 and y2 - y1 are
            // the width and height Clear hands to glScissor.
            std::int32_t x1;
            std::int32_t y1;
            std::int32_t x2;
            std::int32_t y2;
        };

        // The start of D3DPRESENT_PARAMETERS: the back buffer's size.
        struct BackBufferSize
        {
            // Reset reads this straight from the game's parameter block; a zero in either field
            // keeps the device's current side.
            std::uint32_t width;
            std::uint32_t height;
        };

        // Upper bound on any side, checked by CheckSize, Reset and CreateTexture.
        constexpr std::uint32_t kLargestSide = 8192;

        // Owns every device ever created. Nothing in this file erases an entry, so references from
        // Create and At stay valid for the life of the process.
        struct Devices
        {
            std::mutex mutex;
            std::map<GameAddress, std::unique_ptr<FakeDevice>> all;
        };

        // A function-local static is built on first use, whatever order other statics are
        // initialised in.
        Devices& All()
        {
            static Devices devices;
            return devices;
        }

        void CheckSize(std::uint32_t width, std::uint32_t height)
        {
            // Zero is rejected here, e.g. 0 x 600, whereas Reset treats a zero side as keep the
            // current one.
            if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide)
            {
                throw std::invalid_argument("a simulated back buffer is 1 to 8192 pixels on a side");
            }
        }
    }

    // The size is checked before any GL work, so a bad size creates no GL objects. The lock covers
    // only the insertion, keyed by the object address the constructor placed.
    FakeDevice& FakeDevice::Create(std::uint32_t width, std::uint32_t height)
    {
        CheckSize(width, height);
        // Plain new because the constructor is private, which std::make_unique cannot reach.
        std::unique_ptr<FakeDevice> device(new FakeDevice(width, height));
        // The reference is taken before the pointer is moved into the map; the pointee itself does
        // not move.
        FakeDevice& created = *device;
        Devices& devices = All();
        std::lock_guard lock(devices.mutex);
        devices.all.emplace(created.object_, std::move(device));
        return created;
    }

    // Matches only the exact start address of a device's object; an address elsewhere, including
    // inside an object, gives nullptr.
    FakeDevice* FakeDevice::At(GameAddress address)
    {
        Devices& devices = All();
        std::lock_guard lock(devices.mutex);
        const auto found = devices.all.find(address);
        return found == devices.all.end() ? nullptr : found->second.get();
    }

    FakeDevice::FakeDevice(std::uint32_t width, std::uint32_t height) : width_(width), height_(height)
    {
        // Every GL call below needs the process's context current on this thread.
        GlContext::Current();
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        // framebuffer_ must be set before AllocateBackBuffer, which attaches the new texture to
        // it.
        framebuffer_ = framebuffer;
        AllocateBackBuffer();
        // Every handler in the table captures this, so the device must keep one address; copying
        // is deleted and the registry holds it through unique_ptr.
        object_ = com::PlaceObject(PlaceMethods(), 16);
    }

    GameAddress FakeDevice::PlaceMethods()
    {
        using com::Device9;
        // The generic lambda is instantiated once per slot, and if constexpr picks that slot's
        // handler; any slot not listed gets RegisterNotSimulated. The first GameAddress of each
        // handler is the object the game called on, unused because this is captured.
        return com::PlaceTable(com::MakeTable<Device9>([this]<std::uint32_t Slot>(
                                                           std::integral_constant<std::uint32_t, Slot>) {
            if constexpr (Slot == 1)
            {
                return com::RegisterMethod<Device9, Slot>([this](GameAddress) { return AddRef(); });
            }
            else if constexpr (Slot == 2)
            {
                return com::RegisterMethod<Device9, Slot>([this](GameAddress) { return Release(); });
            }
            else if constexpr (Slot == 3)
            {
                // TestCooperativeLevel: the simulated device is never lost.
                return com::RegisterMethod<Device9, Slot>([](GameAddress) { return kOk; });
            }
            else if constexpr (Slot == 16)
            {
                return com::RegisterMethod<Device9, Slot>(
                    [this](GameAddress, GameAddress parameters) { return Reset(parameters); });
            }
            else if constexpr (Slot == 17)
            {
                // Present's four pointer arguments are ignored; the whole back buffer is always
                // read.
                return com::RegisterMethod<Device9, Slot>(
                    [this](GameAddress, GameAddress, GameAddress, GameAddress, GameAddress) { return Present(); });
            }
            else if constexpr (Slot == 23)
            {
                return com::RegisterMethod<Device9, Slot>(
                    [this](GameAddress, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                           std::uint32_t usage, std::uint32_t format, std::uint32_t pool, GameAddress out,
                           GameAddress shared) {
                        // levels is passed on, but CreateTexture discards it.
                        return CreateTexture(width, height, levels, usage, format, pool, out, shared);
                    });
            }
            else if constexpr (Slot == 41)
            {
                return com::RegisterMethod<Device9, Slot>([this](GameAddress) { return BeginScene(); });
            }
            else if constexpr (Slot == 42)
            {
                return com::RegisterMethod<Device9, Slot>([this](GameAddress) { return EndScene(); });
            }
            else if constexpr (Slot == 43)
            {
                // The depth and stencil values are dropped, because only the colour target exists.
                return com::RegisterMethod<Device9, Slot>(
                    [this](GameAddress, std::uint32_t count, GameAddress rects, std::uint32_t flags,
                           std::uint32_t colour, float, std::uint32_t) { return Clear(count, rects, flags, colour); });
            }
            else
            {
                return com::RegisterNotSimulated<Device9, Slot>();
            }
        }));
    }

    // Called by the constructor and by Reset. It replaces the colour texture with one of the
    // current width_ x height_, attaches it to framebuffer_, and leaves that framebuffer bound
    // with a full viewport.
    void FakeDevice::AllocateBackBuffer()
    {
        GlContext::Current();
        // colour_ is still 0 on the constructor's call, so only a Reset deletes an old texture
        // here.
        if (colour_ != 0)
        {
            const GLuint old = colour_;
            glDeleteTextures(1, &old);
        }
        GLuint colour = 0;
        glGenTextures(1, &colour);
        colour_ = colour;
        glBindTexture(GL_TEXTURE_2D, colour);
        // GL's default minifying filter uses mipmaps, which this one-level texture lacks; with
        // GL_NEAREST the texture is complete for sampling.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Null data allocates storage with undefined contents, which the clear at the end then
        // overwrites.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        {
            throw GlUnavailable("the simulated back buffer is not a complete framebuffer");
        }
        // A new back buffer starts black, as a new swap chain does.
        glViewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
        // Scissoring is switched off so that scissor state left by other GL drawing cannot limit
        // this clear.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // BeginScene, Clear and the sprites call this before drawing, so their output lands in this
    // device's back buffer whatever framebuffer was bound before.
    void FakeDevice::BindBackBuffer() const
    {
        GlContext::Current();
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glViewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
    }

    std::uint32_t FakeDevice::AddRef()
    {
        // The count starts at 1 for the creator's reference.
        return ++references_;
    }

    std::uint32_t FakeDevice::Release()
    {
        // A count already at zero would otherwise wrap to 4294967295 and hide the extra Release.
        if (references_ == 0)
        {
            throw std::logic_error("IDirect3DDevice9::Release on a device already released");
        }
        const std::uint32_t left = --references_;
        if (left == 0)
        {
            // The GL resources go; the object stays mapped so that a stale
            // call reaches the check above rather than freed memory.
            GlContext::Current();
            // The members are copied to GLuint locals because glDelete* take a pointer to GLuint.
            const GLuint colour = colour_;
            const GLuint framebuffer = framebuffer_;
            glDeleteTextures(1, &colour);
            glDeleteFramebuffers(1, &framebuffer);
            // With framebuffer_ at 0, Present, BeginScene and Clear return kInvalidCall.
            colour_ = 0;
            framebuffer_ = 0;
            trace::Record({{"type", "device_released"}});
        }
        return left;
    }

    // Checks run in this order: a null pointer or an open scene, then device memory still held,
    // then the RefuseResets switch. The parameters are read only after all three pass, so a failed
    // Reset leaves the size and back buffer as they were.
    d3d9::HResult FakeDevice::Reset(GameAddress parameters)
    {
        if (parameters == 0 || inScene_)
        {
            return kInvalidCall;
        }
        // Objects in video memory must go (or let go of it) before a reset.
        std::vector<std::string> held = FakeTexture::InDefaultPool(object_);
        // Sprite names follow texture names, so the trace's unreleased list shows textures first.
        for (std::string& sprite : FakeSprite::HoldingDeviceObjects(*this))
        {
            held.push_back(std::move(sprite));
        }
        if (!held.empty())
        {
            trace::Record({{"type", "reset"}, {"result", ResultText(kInvalidCall)}, {"unreleased", held}});
            return kInvalidCall;
        }
        if (refuseResets_)
        {
            trace::Record({{"type", "reset"}, {"result", ResultText(kOutOfMemory)}});
            return kOutOfMemory;
        }
        // Only the first two 32-bit fields of the parameter block are read.
        const BackBufferSize size = memory::Read<BackBufferSize>(parameters);
        // A zero side keeps the current one, as a windowed device takes the
        // window's.
        const std::uint32_t width = size.width != 0 ? size.width : width_;
        const std::uint32_t height = size.height != 0 ? size.height : height_;
        // The limit is checked after defaulting, so one oversize field fails even when the other
        // is zero.
        if (width > kLargestSide || height > kLargestSide)
        {
            return kInvalidCall;
        }
        width_ = width;
        height_ = height;
        AllocateBackBuffer();
        // The previous frame no longer matches the buffer's size, so LastPresentedFrame stays
        // empty until the next Present.
        lastFrame_.reset();
        trace::Record({{"type", "reset"}, {"result", ResultText(kOk)}, {"width", width_}, {"height", height_}});
        return kOk;
    }

    d3d9::HResult FakeDevice::Present()
    {
        // Fails inside a scene and after the final Release.
        if (inScene_ || framebuffer_ == 0)
        {
            return kInvalidCall;
        }
        GlContext::Current();
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        // The pack state is set explicitly so rows arrive tightly packed. A row of width_ * 4
        // bytes is always a multiple of 4, and a row length of 0 means the read's own width.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        // With no pack buffer bound, glReadPixels writes to the client pointer instead of treating
        // it as a buffer offset.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        const std::size_t row = static_cast<std::size_t>(width_) * 4;
        std::vector<std::uint8_t> bottomUp(row * height_);
        glReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_RGBA, GL_UNSIGNED_BYTE,
                     bottomUp.data());
        png::Image frame{width_, height_, std::vector<std::uint8_t>(bottomUp.size())};
        // GL returns rows bottom-up, so they are reversed. With height_ 4, output row 0 is read
        // row 3 and output row 3 is read row 0.
        for (std::uint32_t y = 0; y < height_; ++y)
        {
            std::copy_n(bottomUp.data() + (height_ - 1 - y) * row, row, frame.rgba.data() + y * row);
        }
        lastFrame_ = std::move(frame);
        // Counts successful Presents only; the trace records the running total.
        ++framesPresented_;
        trace::Record({{"type", "present"}, {"frame", framesPresented_}});
        return kOk;
    }

    d3d9::HResult FakeDevice::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                            std::uint32_t usage, std::uint32_t format, std::uint32_t pool,
                                            GameAddress out, GameAddress sharedHandle)
    {
        // One level of A8R8G8B8 is all the simulated device keeps; a request
        // for more levels gets one, as for a texture too small for a chain.
        if (out == 0 || sharedHandle != 0 || format != kFormatA8R8G8B8 || width == 0 || height == 0 ||
            width > kLargestSide || height > kLargestSide)
        {
            return kInvalidCall;
        }
        // Plain or dynamic textures in video memory or managed by the runtime;
        // Direct3D itself refuses a dynamic texture the runtime manages.
        const bool usageSimulated = usage == 0 || usage == kUsageDynamic;
        // E.g. usage kUsageDynamic with kPoolManaged fails here; usage 0 accepts either simulated
        // pool.
        const bool poolSimulated = pool == kPoolDefault || (pool == kPoolManaged && usage == 0);
        if (!usageSimulated || !poolSimulated)
        {
            return kInvalidCall;
        }
        static_cast<void>(levels);
        // The texture records object_ as its device. Reset's InDefaultPool call and the sprite's
        // Draw check match textures to devices by that address.
        const FakeTexture& texture = FakeTexture::Create(object_, width, height, usage, pool);
        memory::Write<GameAddress>(out, texture.Address());
        return kOk;
    }

    d3d9::HResult FakeDevice::BeginScene()
    {
        // A second BeginScene without an EndScene fails, as does one after the final Release.
        if (inScene_ || framebuffer_ == 0)
        {
            return kInvalidCall;
        }
        // While set, this flag makes Reset and Present fail until EndScene clears it.
        inScene_ = true;
        BindBackBuffer();
        return kOk;
    }

    d3d9::HResult FakeDevice::EndScene()
    {
        if (!inScene_)
        {
            return kInvalidCall;
        }
        inScene_ = false;
        GlContext::Current();
        // glFlush sends the scene's queued GL commands on without waiting for them to finish.
        glFlush();
        return kOk;
    }

    d3d9::HResult FakeDevice::Clear(std::uint32_t count, GameAddress rects, std::uint32_t flags, std::uint32_t colour)
    {
        // A non-zero count needs a rectangle array. A released device has no framebuffer to clear.
        if ((count != 0 && rects == 0) || framebuffer_ == 0)
        {
            return kInvalidCall;
        }
        if ((flags & kClearTarget) == 0)
        {
            // Without the target flag there is nothing to clear, since depth and stencil are not
            // simulated, so the call succeeds doing nothing.
            return kOk;
        }
        BindBackBuffer();
        // The colour is 0xAARRGGBB. E.g. 0x80FF4000 gives red 1.0, green 64/255 ≈ 0.251, blue 0
        // and alpha 128/255 ≈ 0.502.
        const auto channel = [colour](int shift) { return static_cast<float>((colour >> shift) & 0xFF) / 255.0f; };
        glClearColor(channel(16), channel(8), channel(0), channel(24));
        // glClear honours the colour mask, which other GL drawing may have narrowed, so the mask
        // is opened fully.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (count == 0)
        {
            glDisable(GL_SCISSOR_TEST);
            glClear(GL_COLOR_BUFFER_BIT);
            return kOk;
        }
        // Each rectangle in back-buffer pixels, top-left origin.
        glEnable(GL_SCISSOR_TEST);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            // Rectangles are 16 bytes apart, so the i-th starts at rects + 16 * i.
            const ClearRect rect = memory::Read<ClearRect>(rects + i * sizeof(ClearRect));
            // An empty or inverted rectangle clears nothing and is skipped without failing the
            // call.
            if (rect.x2 <= rect.x1 || rect.y2 <= rect.y1)
            {
                continue;
            }
            // GL's scissor origin is bottom-left, so the y is flipped. With height_ 600 and the
            // rectangle (10, 20, 110, 70), this is glScissor(10, 530, 100, 50).
            glScissor(rect.x1, static_cast<GLint>(height_) - rect.y2, rect.x2 - rect.x1, rect.y2 - rect.y1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        // Scissoring is left off so later draws into the back buffer are not clipped to the last
        // rectangle.
        glDisable(GL_SCISSOR_TEST);
        return kOk;
    }
}
