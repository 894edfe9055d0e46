#pragma once

#include "Host/DevTools/Connection.h"
#include "Host/DevTools/PaintWorker.h"
#include "Host/Public/BrowserEngine.h"

#include <atomic>
#include <memory>
#include <string>

namespace host::devtools
{
    // One page of the engine (a DevTools target with its session) as the
    // engine's browser and browser host.
    class DevToolsBrowser final : public browser::Browser, public browser::BrowserHost
    {
    public:
        DevToolsBrowser(Connection& connection, std::string name, std::string sessionId,
                        std::shared_ptr<browser::Client> client, const browser::BrowserSettings& settings,
                        browser::Rect view);
        ~DevToolsBrowser() override;

        const std::string& Name() const noexcept
        {
            return name_;
        }
        const std::string& SessionId() const noexcept
        {
            return sessionId_;
        }
        const std::shared_ptr<browser::Client>& Client() const noexcept
        {
            return client_;
        }

        // Sets the page up (size, background, screencast) and loads `url`.
        void Open(const std::string& url);
        // Events of this browser's session, on the connection's thread.
        void OnEvent(std::string_view method, Json& params);
        // The engine went away: nothing is sent or painted any more.
        void OnEngineGone();

        // Runs `code` as the page's own script (no wrapping, no trace);
        // `done` gets the engine's answer.
        void Evaluate(const std::string& code, Connection::ResultHandler done = {});
        std::uint64_t PaintsTaken() const noexcept
        {
            return paints_.PaintsTaken();
        }

        // browser::Browser
        browser::BrowserHost* GetHost() override;
        void ExecuteJavaScript(const std::string& code, const std::string& scriptUrl, std::int32_t startLine) override;

        // browser::BrowserHost
        void SendKeyEvent(const browser::KeyEvent& event) override;
        void SendMouseMoveEvent(const browser::MouseEvent& event, bool mouseLeave) override;
        void SendMouseClickEvent(const browser::MouseEvent& event, browser::MouseButton button, bool mouseUp,
                                 std::int32_t clickCount) override;
        void SendMouseWheelEvent(const browser::MouseEvent& event, std::int32_t deltaX, std::int32_t deltaY) override;
        void Invalidate(browser::PaintElement element) override;
        void WasResized() override;

    private:
        void SendInput(std::string_view method, Json params);
        void SetViewSize(browser::Rect view);
        void SetBackground();
        void OnPageEvent(const std::string& payload);

        Connection& connection_;
        std::string name_;
        std::string sessionId_;
        std::shared_ptr<browser::Client> client_;
        browser::BrowserSettings settings_;
        browser::Rect view_;
        std::atomic<bool> alive_{true};
        PaintWorker paints_;
    };
}
