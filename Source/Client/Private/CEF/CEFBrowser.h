#pragma once

#include "Client/Private/CEF/IBrowser.h"
#include "Client/Private/Rendering/IRenderingLayer.h"
#include "Host/Public/BrowserEngine.h"
#include "Host/Public/Direct3D9.h"
#include "Host/Public/GameAddress.h"
#include "Shared/Public/BridgeValue.h"
#include "Shared/Public/GameBuffer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// One windowless browser of the engine shown over the game: the engine's
// client of that browser and a rendering layer. The engine paints on its own
// thread; each paint waits until the game thread has copied its changed
// rectangles into the browser's texture, which is drawn over the whole screen
// every frame unless the browser is hidden or the game's menu is open. Native
// code runs script in the page (through the page's SafeEval), the page's
// `cef.emit` events reach named handlers or one C callback, and while a
// holder captures input, the game window's keyboard and mouse go to the page.
class CEFBrowser final : public host::browser::Client,
                         public IRenderingLayer,
                         public IBrowser,
                         public std::enable_shared_from_this<CEFBrowser>
{
public:
    using EventHandler = std::function<void(const bridge::List& arguments)>;
    // The browser, the event name, the payload (argument 1 as text, empty if
    // it is not a string), the user data.
    using JsEventCallback = void (*)(CEFBrowser* browser, const char* eventName, const char* payload, void* userData);

    // The longest a paint waits for the game to copy it. A paint not copied
    // by then is dropped; its rectangles go with the next one, and a full
    // repaint is asked for if none comes.
    static constexpr std::uint32_t kPaintWaitMs = 500;

    CEFBrowser(std::string name, std::uint32_t zIndex);
    ~CEFBrowser() override;

    // Runs `code` in the page's main frame through its SafeEval; dropped with
    // a warning while the engine browser does not exist yet. Any thread.
    void ExecuteJavaScript(const std::string& code) override;
    std::string_view Name() const override
    {
        return name_;
    }

    void AddEventHandler(const std::string& eventName, EventHandler handler);
    void ListenOnJSEvents(JsEventCallback callback, void* userData);

    void CaptureInput(const std::string& holder);
    void ReleaseInput(const std::string& holder);
    bool CapturesInput() const;

    void SetHidden(bool hidden) noexcept
    {
        hidden_ = hidden;
    }
    bool IsHidden() const noexcept
    {
        return hidden_;
    }
    std::uint32_t GetZIndex() const noexcept
    {
        return zIndex_;
    }

    // Draws the texture now, hidden or not.
    void ManualRender();

    // Runs `use` with the engine browser's host under the browser's lock (to
    // send input, say); nothing while there is no engine browser or host.
    void WithHost(const std::function<void(host::browser::BrowserHost& host)>& use);

    // Makes the drawing resources again and has the engine repaint the whole
    // view into them.
    void ResetRenderingResources();

    // host::browser::Client
    void OnAfterCreated(std::shared_ptr<host::browser::Browser> browser) override;
    host::browser::Rect GetViewRect() override;
    void OnPaint(host::browser::PaintElement type, const std::vector<host::browser::Rect>& dirtyRects,
                 const void* buffer, std::int32_t width, std::int32_t height) override;
    bool OnProcessMessageReceived(std::string_view name, const bridge::List& arguments) override;
    void OnBeforeContextMenu(host::browser::ContextMenuModel& model) override;

    // IRenderingLayer
    void OnInitialize() override;
    void OnDeviceLost() override;
    void OnDeviceReset() override;
    void OnRender() override;

private:
    void CreateResources();
    void ReleaseResources();
    void UpdateSurface();
    bool CopyFrame();
    void Draw();
    // Under frameMutex_: the published frame, if any, is given up uncopied;
    // its rectangles wait for the next paint. Its serial, or 0.
    std::uint64_t DropFrame();
    // Ends the waiting paint `serial` (and any before it), copied or not.
    void FinishPaint(std::uint64_t serial);

    const std::string name_;
    const std::uint32_t zIndex_;
    std::atomic<bool> hidden_{true};

    // Game thread.
    GameAddress sprite_ = 0;
    GameAddress texture_ = 0;
    GameAddress surface_ = 0;
    GameBuffer scratch_;

    std::recursive_mutex browserMutex_;
    std::shared_ptr<host::browser::Browser> engineBrowser_;

    // The paint hand-off.
    std::mutex frameMutex_;
    bool newFrame_ = false;
    std::vector<host::browser::Rect> dirtyRects_;
    const std::uint8_t* paintBuffer_ = nullptr;
    std::int32_t paintWidth_ = 0;
    std::int32_t paintHeight_ = 0;
    // The paint the hand-off holds.
    std::uint64_t frameSerial_ = 0;
    // Rectangles of paints dropped before they were copied.
    std::vector<host::browser::Rect> missedRects_;
    bool repaintAsked_ = false;

    // Paints published and finished (copied or dropped), counted under
    // paintMutex_.
    std::mutex paintMutex_;
    std::condition_variable paintDone_;
    std::uint64_t paintsPublished_ = 0;
    std::uint64_t paintsFinished_ = 0;

    mutable std::mutex handlersMutex_;
    std::map<std::string, std::vector<EventHandler>, std::less<>> eventHandlers_;
    JsEventCallback jsEventCallback_ = nullptr;
    void* jsEventUserData_ = nullptr;

    mutable std::mutex capturesMutex_;
    std::set<std::string> inputCaptures_;
};
