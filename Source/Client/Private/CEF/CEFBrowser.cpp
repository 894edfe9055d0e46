/*
 * Implements one engine browser drawn as a game rendering layer, with a paint hand-off between the
 * engine's paint thread and the game thread. OnPaint publishes the frame's buffer and dirty
 * rectangles under frameMutex_, numbers the frame, and blocks on paintDone_ until paintsFinished_
 * reaches that number or kPaintWaitMs passes. OnRender on the game thread copies those rectangles
 * into a locked Direct3D surface, and FinishPaint wakes the waiter. Rectangles of dropped or
 * failed frames collect in missedRects_, ride along with the next paint, and trigger one full
 * invalidate if none comes. Device loss releases the sprite, texture and surface, and reset
 * recreates them and asks for a full repaint.
 */
#include "Client/Private/CEF/CEFBrowser.h"

#include "Client/Private/CEF/CEF.h"
#include "Client/Private/CEF/SafeCopySurfaceData.h"
#include "Client/Private/CEF/SafeEvalCall.h"
#include "Client/Private/Game/SA/SA.h"
#include "Client/Private/Rendering/HResultCheck.h"
#include "Client/Private/Rendering/RenderingManager.h"
#include "Host/Public/Memory.h"
#include "Shared/Public/Logger.h"

#include <algorithm>
#include <chrono>

namespace
{
    namespace d3d9 = host::d3d9;
    namespace browser = host::browser;

    // The script address the page's error traces show for what native code
    // runs.
    constexpr std::string_view kScriptUrl = "velmora://native";

    // The scratch block's layout: a surface description, a locked rectangle
    // and an out pointer.
    constexpr GameAddress kDescOffset = 0;
    // Each device call writes its output to a game-memory address, so the scratch block holds a
    // surface description at 0, a locked rectangle right after it and a pointer-sized out slot
    // last; kScratchSize covers all three.
    constexpr GameAddress kLockedOffset = sizeof(d3d9::SurfaceDesc);
    constexpr GameAddress kPointerOffset = kLockedOffset + sizeof(d3d9::LockedRect);
    constexpr std::size_t kScratchSize = kPointerOffset + sizeof(GameAddress);

    void AppendRects(std::vector<browser::Rect>& to, const std::vector<browser::Rect>& from)
    {
        to.insert(to.end(), from.begin(), from.end());
    }
}

CEFBrowser::CEFBrowser(std::string name, std::uint32_t zIndex) : name_(std::move(name)), zIndex_(zIndex)
{
}

CEFBrowser::~CEFBrowser() = default;

void CEFBrowser::ExecuteJavaScript(const std::string& code)
{
    std::lock_guard lock(browserMutex_);
    if (!engineBrowser_)
    {
        LOG_WARNING("[CEFBrowser {:?}] WARNING: Trying to execute javascript when browser is not yet created", name_);
        return;
    }
    engineBrowser_->ExecuteJavaScript(SafeEvalCall(code), std::string(kScriptUrl), 1);
}

void CEFBrowser::AddEventHandler(const std::string& eventName, EventHandler handler)
{
    std::lock_guard lock(handlersMutex_);
    eventHandlers_[eventName].push_back(std::move(handler));
}

void CEFBrowser::ListenOnJSEvents(JsEventCallback callback, void* userData)
{
    std::lock_guard lock(handlersMutex_);
    jsEventCallback_ = callback;
    // A null callback clears the user data as well. A non-null one takes every emit_event, so
    // named handlers stop running while it is set.
    jsEventUserData_ = callback != nullptr ? userData : nullptr;
}

void CEFBrowser::CaptureInput(const std::string& holder)
{
    std::lock_guard lock(capturesMutex_);
    // Captures are a set of holder names: capturing twice under one name counts once, and a single
    // release by that name ends it, while other holders keep input captured.
    inputCaptures_.insert(holder);
}

void CEFBrowser::ReleaseInput(const std::string& holder)
{
    std::lock_guard lock(capturesMutex_);
    inputCaptures_.erase(holder);
}

bool CEFBrowser::CapturesInput() const
{
    std::lock_guard lock(capturesMutex_);
    return !inputCaptures_.empty();
}

void CEFBrowser::WithHost(const std::function<void(browser::BrowserHost& host)>& use)
{
    // The browser lock is held while `use` runs, so the engine browser cannot be replaced
    // mid-call. It is recursive, so `use` may call methods that take it again.
    std::lock_guard lock(browserMutex_);
    if (!engineBrowser_)
    {
        return;
    }
    if (browser::BrowserHost* host = engineBrowser_->GetHost())
    {
        use(*host);
    }
}

void CEFBrowser::OnAfterCreated(std::shared_ptr<browser::Browser> browser)
{
    {
        std::lock_guard lock(browserMutex_);
        // The engine browser is stored before the layer and registration steps, so rendering and
        // input routing find it as soon as they start.
        engineBrowser_ = std::move(browser);
    }
    std::string error;
    // The spellchecking preference is engine-wide and is set again for each new browser; a failure
    // is only logged.
    if (!browser::GetEngine().SetGlobalPreference("browser.enable_spellchecking", false, error))
    {
        LOG_ERROR("[CEFBrowser {:?}] Failed to disable spellchecking: {}", name_, error);
    }
    Singleton<RenderingManager>::Get().AddLayer(this, static_cast<std::int32_t>(zIndex_));
    // shared_from_this needs this object to be owned by a shared_ptr, as CEF::CreateBrowser does
    // with make_shared; only from here on does input reach this browser.
    Singleton<CEF>::Get().RegisterBrowser(shared_from_this());
}

browser::Rect CEFBrowser::GetViewRect()
{
    // The view always matches the screen size, which is also the size of the texture made in
    // CreateResources.
    return {0, 0, RenderingManager::ScreenWidth(), RenderingManager::ScreenHeight()};
}

void CEFBrowser::OnPaint(browser::PaintElement, const std::vector<browser::Rect>& dirtyRects, const void* buffer,
                         std::int32_t width, std::int32_t height)
{
    if (buffer == nullptr)
    {
        LOG_DEBUG("[CEFBrowser {:?}] Warn: buffer is nullptr in Browser::OnPaint()", name_);
        return;
    }
    // paintMutex_ is held from before the frame is published until the wait
    // begins, so the game thread cannot finish it in between unseen.
    std::unique_lock paintLock(paintMutex_);
    std::uint64_t mine = 0;
    {
        std::lock_guard frameLock(frameMutex_);
        // New rectangles and those of earlier dropped paints are published together, so copying
        // this frame also redraws what was missed. The buffer is only borrowed for as long as this
        // call waits.
        dirtyRects_ = dirtyRects;
        AppendRects(dirtyRects_, missedRects_);
        missedRects_.clear();
        paintBuffer_ = static_cast<const std::uint8_t*>(buffer);
        paintWidth_ = width;
        paintHeight_ = height;
        newFrame_ = true;
        // Each paint takes the next serial; paint 3 waits until paintsFinished_ reaches 3.
        mine = ++paintsPublished_;
        frameSerial_ = mine;
    }
    const bool finished = paintDone_.wait_for(paintLock, std::chrono::milliseconds(kPaintWaitMs),
                                              [&] { return paintsFinished_ >= mine; });
    if (!finished)
    {
        // The game made no copy in time (it draws no frames, or its device
        // is being reset): the frame is dropped, the engine may reuse its
        // buffer, and its rectangles wait for the next paint.
        std::lock_guard frameLock(frameMutex_);
        // If the game thread copied the frame just after the timeout, newFrame_ is already false
        // and DropFrame changes nothing.
        DropFrame();
    }
}

std::uint64_t CEFBrowser::DropFrame()
{
    // Serials start at 1, so a return of 0 always means there was nothing to finish.
    if (!newFrame_)
    {
        return 0;
    }
    newFrame_ = false;
    AppendRects(missedRects_, dirtyRects_);
    dirtyRects_.clear();
    // Clearing the pointer keeps a later copy from reading memory the engine has taken back.
    paintBuffer_ = nullptr;
    return frameSerial_;
}

bool CEFBrowser::OnProcessMessageReceived(std::string_view name, const bridge::List& arguments)
{
    if (name != "emit_event")
    {
        return false;
    }
    // Argument 0 is the event name. Handlers are copied under the lock and run after it is
    // released, so a handler may add handlers without blocking on handlersMutex_.
    const std::string eventName = bridge::StringAt(arguments, 0);
    JsEventCallback callback = nullptr;
    void* userData = nullptr;
    std::vector<EventHandler> handlers;
    bool found = false;
    {
        std::lock_guard lock(handlersMutex_);
        callback = jsEventCallback_;
        userData = jsEventUserData_;
        if (callback == nullptr)
        {
            const auto list = eventHandlers_.find(eventName);
            if (list != eventHandlers_.end())
            {
                found = true;
                handlers = list->second;
            }
        }
    }
    if (callback != nullptr)
    {
        LOG_TRACE("[CEFBrowser {:?}] Got C cef event {:?}", name_, eventName);
        const std::string payload = bridge::StringAt(arguments, 1);
        // The name and payload pointers are valid only for the length of the callback.
        callback(this, eventName.c_str(), payload.c_str(), userData);
        return true;
    }
    if (!found)
    {
        LOG_WARNING("[CEFBrowser {:?}] WARNING: Received CEF event without a handlers: {:?}", name_, eventName);
        return false;
    }
    LOG_TRACE("[CEFBrowser {:?}] Got cef event {:?}", name_, eventName);
    for (const EventHandler& handler : handlers)
    {
        handler(arguments);
    }
    return true;
}

void CEFBrowser::OnBeforeContextMenu(browser::ContextMenuModel& model)
{
    // Emptying the model means right-clicks show no context menu.
    model.Clear();
}

void CEFBrowser::OnInitialize()
{
    CreateResources();
}

void CEFBrowser::OnDeviceLost()
{
    // The texture is in the default pool, which Direct3D 9 requires to be released before a device
    // reset.
    ReleaseResources();
}

void CEFBrowser::OnDeviceReset()
{
    ResetRenderingResources();
}

void CEFBrowser::CreateResources()
{
    const GameAddress device = Singleton<RenderingManager>::Get().Device();
    // Assign gives the scratch block's game address; the out slot receives the pointers written by
    // the device calls.
    const GameAddress scratch = scratch_.Assign(std::vector<std::uint8_t>(kScratchSize));
    const GameAddress out = scratch + kPointerOffset;

    const d3d9::SpriteResult sprite = d3d9::CreateSprite(device);
    // A failed sprite creation leaves sprite_ at 0 after a release, so OnRender refuses to draw.
    if (CheckHResult(sprite.result))
    {
        sprite_ = sprite.sprite;
    }
    // Zeroed first so the slot holds only this call's result.
    host::memory::Write<GameAddress>(out, 0);
    // One dynamic A8R8G8B8 texture the size of the screen, with a single level, in the default
    // pool; CopyFrame locks its level-0 surface.
    const d3d9::HResult created = d3d9::slots::kCreateTexture.Call(
        device, static_cast<std::uint32_t>(RenderingManager::ScreenWidth()),
        static_cast<std::uint32_t>(RenderingManager::ScreenHeight()), 1u, d3d9::kUsageDynamic, d3d9::kFormatA8R8G8B8,
        d3d9::kPoolDefault, out, GameAddress{0});
    if (CheckHResult(created))
    {
        texture_ = host::memory::Read<GameAddress>(out);
    }
    if (texture_ != 0)
    {
        host::memory::Write<GameAddress>(out, 0);
        if (CheckHResult(d3d9::slots::texture::kGetSurfaceLevel.Call(texture_, 0u, out)))
        {
            surface_ = host::memory::Read<GameAddress>(out);
        }
    }
}

void CEFBrowser::ReleaseResources()
{
    for (GameAddress* resource : {&sprite_, &texture_, &surface_})
    {
        if (*resource != 0)
        {
            d3d9::slots::kRelease.Call(*resource);
            *resource = 0;
        }
    }
    // A paint waiting for a copy ends now: there is nothing to copy into
    // until the resources are made again, which repaints everything.
    std::uint64_t dropped = 0;
    {
        std::lock_guard frameLock(frameMutex_);
        // The frame is dropped and then finished in separate lock scopes, because OnPaint takes
        // paintMutex_ before frameMutex_.
        dropped = DropFrame();
    }
    if (dropped != 0)
    {
        FinishPaint(dropped);
    }
}

void CEFBrowser::ResetRenderingResources()
{
    // The new texture holds none of the old frame, so the whole view is invalidated rather than
    // waiting for changed rectangles.
    CreateResources();
    std::lock_guard lock(browserMutex_);
    if (!engineBrowser_)
    {
        LOG_ERROR("[CEFBrowser {:?}] Browser is nullptr in ResetRenderingResources()", name_);
        return;
    }
    browser::BrowserHost* host = engineBrowser_->GetHost();
    if (host == nullptr)
    {
        LOG_ERROR("[CEFBrowser {:?}] host is nullptr in ResetRenderingResources()", name_);
        return;
    }
    LOG_DEBUG("Invalidating CEFBrowser rect");
    host->Invalidate(browser::PaintElement::View);
    // WasResized makes the engine read GetViewRect again, so a changed screen size is picked up.
    host->WasResized();
}

void CEFBrowser::OnRender()
{
    if (sprite_ == 0 || texture_ == 0 || surface_ == 0)
    {
        LOG_ERROR("[CEFBrowser {:?}] CEFBrowser wants to be rendered with resources uninitialized", name_);
        return;
    }
    // The surface is updated even while hidden or under the menu, so engine paints are still
    // copied and released instead of timing out.
    UpdateSurface();
    if (!hidden_ && !SA::IsMenuOpen())
    {
        Draw();
    }
}

void CEFBrowser::ManualRender()
{
    // Without its resources (before the first frame, during a reset) there
    // is nothing to draw with.
    if (sprite_ == 0 || texture_ == 0 || surface_ == 0)
    {
        LOG_ERROR("[CEFBrowser {:?}] CEFBrowser wants to be rendered with resources uninitialized", name_);
        return;
    }
    // Unlike OnRender, this copies no pending frame and draws whatever the texture last received.
    Draw();
}

bool CEFBrowser::CopyFrame()
{
    // Called under frameMutex_ from UpdateSurface.
    const GameAddress scratch = scratch_.Assign(std::vector<std::uint8_t>(kScratchSize));
    if (!CheckHResult(d3d9::slots::surface::kGetDesc.Call(surface_, scratch + kDescOffset)))
    {
        return false;
    }
    const d3d9::SurfaceDesc desc = host::memory::Read<d3d9::SurfaceDesc>(scratch + kDescOffset);
    // A null rectangle locks the whole surface; the description supplies the destination size
    // handed to SafeCopySurfaceData.
    if (!CheckHResult(d3d9::slots::surface::kLockRect.Call(surface_, scratch + kLockedOffset, GameAddress{0}, 0u)))
    {
        return false;
    }
    const d3d9::LockedRect locked = host::memory::Read<d3d9::LockedRect>(scratch + kLockedOffset);
    SurfaceCopy copy;
    copy.destination = locked.bits;
    copy.destinationPitch = locked.pitch;
    copy.destinationWidth = static_cast<std::int32_t>(desc.width);
    copy.destinationHeight = static_cast<std::int32_t>(desc.height);
    copy.source = paintBuffer_;
    // Four bytes per pixel: a 1920-wide paint has a 7680-byte source stride.
    copy.sourceStride = paintWidth_ * 4;
    copy.sourceWidth = paintWidth_;
    copy.sourceHeight = paintHeight_;
    const bool copied = SafeCopySurfaceData(name_, dirtyRects_, copy);
    // The surface is unlocked whether or not the copy succeeded.
    CheckHResult(d3d9::slots::surface::kUnlockRect.Call(surface_));
    return copied;
}

void CEFBrowser::UpdateSurface()
{
    bool askRepaint = false;
    std::uint64_t finished = 0;
    {
        std::lock_guard frameLock(frameMutex_);
        if (!newFrame_)
        {
            // Paints were dropped and none came since: the engine paints the
            // whole view again.
            askRepaint = !missedRects_.empty() && !repaintAsked_;
            // repaintAsked_ limits this to one invalidate per run of missed paints; a successful
            // copy clears it again.
            repaintAsked_ = repaintAsked_ || askRepaint;
        }
        else
        {
            newFrame_ = false;
            finished = frameSerial_;
            if (CopyFrame())
            {
                repaintAsked_ = false;
            }
            else
            {
                // A failed copy keeps its rectangles for the next paint but still finishes below,
                // so the engine thread is not held.
                AppendRects(missedRects_, dirtyRects_);
            }
            dirtyRects_.clear();
            paintBuffer_ = nullptr;
        }
    }
    // Invalidate and FinishPaint run after frameMutex_ is released: WithHost takes browserMutex_,
    // and FinishPaint takes paintMutex_, which OnPaint takes before frameMutex_.
    if (askRepaint)
    {
        WithHost([](browser::BrowserHost& host) { host.Invalidate(browser::PaintElement::View); });
    }
    if (finished != 0)
    {
        FinishPaint(finished);
    }
}

void CEFBrowser::FinishPaint(std::uint64_t serial)
{
    {
        std::lock_guard lock(paintMutex_);
        // The max keeps the count from moving back when finishes arrive out of order, such as a
        // drop after a later copy.
        paintsFinished_ = std::max(paintsFinished_, serial);
    }
    paintDone_.notify_all();
}

void CEFBrowser::Draw()
{
    // The sprite blends with the texture's alpha, so the page shows over the game.
    CheckHResult(d3d9::slots::sprite::kBegin.Call(sprite_, d3d9::kSpriteAlphaBlend));
    // The null source rectangle, center and position draw the whole texture at the top-left, and
    // the all-ones colour leaves its colours unchanged.
    CheckHResult(d3d9::slots::sprite::kDraw.Call(sprite_, texture_, GameAddress{0}, GameAddress{0}, GameAddress{0},
                                                 0xFFFFFFFFu));
    CheckHResult(d3d9::slots::sprite::kEnd.Call(sprite_));
}
