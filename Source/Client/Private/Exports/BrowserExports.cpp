/*
 * C entry points for the embedded browser. Each export runs its body under GuardExport, which
 * turns a null handle, null text or any other exception into a logged error and a neutral result.
 * Browsers that are created are kept alive in a process-wide list, and the caller gets raw
 * pointers that it passes back to the other exports.
 */
#include "Client/Public/VelmoraExports.h"

#include "Client/Private/CEF/CEF.h"
#include "Client/Private/CEF/CEFBrowser.h"
#include "Client/Private/Exports/ExportGuard.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    // The browsers handed out: each keeps the reference it was given for the
    // life of the process. The list is never destroyed, so that no browser
    // is released while the process ends, after the engine has gone.
    void KeepForever(std::shared_ptr<CEFBrowser> browser)
    {
        static std::mutex mutex;
        static auto* handedOut = new std::vector<std::shared_ptr<CEFBrowser>>();
        const std::lock_guard lock(mutex);
        handedOut->push_back(std::move(browser));
    }

    CEFBrowser& Handle(CEFBrowser* browser)
    {
        if (browser == nullptr)
        {
            // This is thrown inside a GuardExport body, so a null handle is logged and the export
            // returns its neutral value.
            throw std::invalid_argument("no browser");
        }
        return *browser;
    }

    std::string Text(const char* text)
    {
        if (text == nullptr)
        {
            throw std::invalid_argument("no text");
        }
        return text;
    }
}

VLM_EXPORT bool VLM_IsCefReady()
{
    // IsInitialized is checked first, so a query made before the CEF singleton exists returns
    // false without calling Get.
    return GuardExport("VLM_IsCefReady", false,
                       [] { return Singleton<CEF>::IsInitialized() && Singleton<CEF>::Get().IsReady(); });
}

VLM_EXPORT CEFBrowser* VLM_CefCreateBrowser(const char* name, const char* url, std::uint32_t zIndex)
{
    return GuardExport("VLM_CefCreateBrowser", static_cast<CEFBrowser*>(nullptr), [&]() -> CEFBrowser* {
        std::shared_ptr<CEFBrowser> browser = Singleton<CEF>::Get().CreateBrowser(Text(name), Text(url), zIndex);
        // The raw pointer is taken before the shared pointer is moved into the keep list; a null
        // browser comes back as null and is not kept.
        CEFBrowser* handle = browser.get();
        if (browser)
        {
            KeepForever(std::move(browser));
        }
        return handle;
    });
}

VLM_EXPORT void VLM_CefExecuteJavaScript(CEFBrowser* browser, const char* code)
{
    GuardExport("VLM_CefExecuteJavaScript", [&] { Handle(browser).ExecuteJavaScript(Text(code)); });
}

VLM_EXPORT void VLM_CefListenOnJSEvents(CEFBrowser* browser, VLM_JsEventCallback callback, void* userData)
{
    GuardExport("VLM_CefListenOnJSEvents", [&] { Handle(browser).ListenOnJSEvents(callback, userData); });
}

VLM_EXPORT void VLM_CefBrowserSetHidden(CEFBrowser* browser, bool hidden)
{
    GuardExport("VLM_CefBrowserSetHidden", [&] { Handle(browser).SetHidden(hidden); });
}

VLM_EXPORT bool VLM_CefIsBrowserHidden(CEFBrowser* browser)
{
    return GuardExport("VLM_CefIsBrowserHidden", false, [&] { return Handle(browser).IsHidden(); });
}

VLM_EXPORT std::uint32_t VLM_CefBrowserGetZIndex(CEFBrowser* browser)
{
    // A null handle also yields 0, so a caller cannot tell a failure from a z-index of 0.
    return GuardExport("VLM_CefBrowserGetZIndex", std::uint32_t{0}, [&] { return Handle(browser).GetZIndex(); });
}

VLM_EXPORT void VLM_CefManualRender(CEFBrowser* browser)
{
    GuardExport("VLM_CefManualRender", [&] { Handle(browser).ManualRender(); });
}
