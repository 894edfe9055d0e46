/*
 * Stands for one engine page to the client. The browser and browser host calls become DevTools
 * commands sent with this page's session id, and the session's events, which arrive on the
 * connection's reader thread, become paints, client calls and log lines. Screencast frames go to
 * the PaintWorker, whose callback acknowledges each frame so that the engine sends the next. Once
 * OnEngineGone clears alive_, commands are skipped while the observer notifications still run.
 */
#include "Host/DevTools/DevToolsBrowser.h"

#include "Host/DevTools/EngineLog.h"
#include "Host/DevTools/EngineObserver.h"
#include "Host/DevTools/InputEvents.h"
#include "Host/Public/Boundary.h"

#include <fmt/format.h>

namespace
{
    // The largest view a page is laid out in.
    constexpr std::uint32_t kMaxViewSide = 16384;

    // A colour of the engine's settings (ARGB) as the protocol's RGBA.
    host::devtools::Json Rgba(std::uint32_t argb)
    {
        // Example: 0x80FF0000 gives r 255, g 0, b 0 and a 128/255, about 0.502.
        return host::devtools::Json{{"r", (argb >> 16) & 0xFF},
                                    {"g", (argb >> 8) & 0xFF},
                                    {"b", argb & 0xFF},
                                    {"a", static_cast<double>(argb >> 24) / 255.0}};
    }

    void LogFailure(const std::string& name, std::string_view what, const std::string& error)
    {
        // An empty error means the command was accepted, so nothing is logged.
        if (!error.empty())
        {
            host::devtools::EngineLog(LogLevel::Warning,
                                      fmt::format("The browser engine refused {} for {:?}: {}", what, name, error));
        }
    }
}

host::devtools::DevToolsBrowser::DevToolsBrowser(Connection& connection, std::string name, std::string sessionId,
                                                 std::shared_ptr<browser::Client> client,
                                                 const browser::BrowserSettings& settings, browser::Rect view)
    : connection_(connection),
      name_(std::move(name)),
      sessionId_(std::move(sessionId)),
      client_(std::move(client)),
      settings_(settings),
      view_(view),
      paints_(client_, settings.windowlessFrameRate, kMaxViewSide, kMaxViewSide, [this](std::int64_t frame) {
          // Here "sessionId" is the screencast frame's number, as the protocol names it; the
          // DevTools session goes as the third argument. The lambda uses connection_ and
          // sessionId_, so paints_ must stay declared after them.
          connection_.Send("Page.screencastFrameAck", Json{{"sessionId", frame}}, sessionId_);
      })
{
}

host::devtools::DevToolsBrowser::~DevToolsBrowser()
{
    // The worker is stopped first, because its callback reaches this object's connection_ and
    // sessionId_.
    paints_.Stop();
}

void host::devtools::DevToolsBrowser::Open(const std::string& url)
{
    const auto check = [this](std::string what) {
        // `what` is copied into the handler, which runs long after check has returned.
        return [this, what](const Json&, const std::string& error) { LogFailure(name_, what, error); };
    };
    // The size, background, script and screencast commands all go out on this session ahead of
    // Page.navigate.
    SetViewSize(view_);
    SetBackground();
    if (settings_.javascript == browser::State::Disabled)
    {
        connection_.Send("Emulation.setScriptExecutionDisabled", Json{{"value", true}}, sessionId_,
                         check("turning scripts off"));
    }
    // everyNthFrame 1 asks for every frame.
    connection_.Send("Page.startScreencast", Json{{"format", "png"}, {"everyNthFrame", 1}}, sessionId_,
                     check("the screencast"));
    connection_.Send("Page.navigate", Json{{"url", url}}, sessionId_,
                     [this, url](const Json& result, const std::string& error) {
                         // An error means the engine refused the command; an errorText means it
                         // took the command but the page did not load.
                         if (!error.empty())
                         {
                             LogFailure(name_, fmt::format("loading {:?}", url), error);
                         }
                         else if (result.contains("errorText"))
                         {
                             EngineLog(LogLevel::Warning, fmt::format("The page {:?} of {:?} did not load: {}", url,
                                                                      name_, result.value("errorText", "")));
                         }
                     });
}

void host::devtools::DevToolsBrowser::SetBackground()
{
    // The page paints nothing where it draws no background: the game shows
    // through. The engine forgets this when a navigation moves the page to
    // another renderer process, so it is said again after each one.
    connection_.Send("Emulation.setDefaultBackgroundColorOverride", Json{{"color", Rgba(settings_.backgroundColor)}},
                     sessionId_, [this](const Json&, const std::string& error) {
                         LogFailure(name_, "the background colour", error);
                     });
}

void host::devtools::DevToolsBrowser::SetViewSize(browser::Rect view)
{
    // Kept so that WasResized compares against the size last sent.
    view_ = view;
    // A scale factor of 1 keeps one page pixel per view pixel.
    connection_.Send("Emulation.setDeviceMetricsOverride",
                     Json{{"width", view.width}, {"height", view.height}, {"deviceScaleFactor", 1}, {"mobile", false}},
                     sessionId_, [this](const Json&, const std::string& error) { LogFailure(name_, "the view size", error); });
}

void host::devtools::DevToolsBrowser::OnEvent(std::string_view method, Json& params)
{
    if (method == "Page.screencastFrame")
    {
        // The frame number is needed for the acknowledgement; a missing one becomes 0.
        const std::int64_t frame = params.value("sessionId", std::int64_t{0});
        auto data = params.find("data");
        if (data == params.end() || !data->is_string())
        {
            EngineLog(LogLevel::Warning, fmt::format("Dropped a frame of {:?} without a picture", name_));
            // A frame without a picture is still acknowledged, so the screencast does not wait on
            // it.
            connection_.Send("Page.screencastFrameAck", Json{{"sessionId", frame}}, sessionId_);
            return;
        }
        // params is the parsed message itself, so the picture's text moves to the worker instead
        // of being copied.
        paints_.Push(frame, std::move(data->get_ref<std::string&>()));
        return;
    }
    if (method == "emit_event")
    {
        // A missing payload goes on as an empty string, which ParseArguments then judges.
        OnPageEvent(params.value("payload", std::string()));
        return;
    }
    if (method == "Page.frameNavigated")
    {
        // Only navigations of the top frame count; a frame with a parentId sits inside another.
        if (!params["frame"].contains("parentId"))
        {
            SetBackground();
        }
        return;
    }
    if (method == "Inspector.targetCrashed")
    {
        // Only logged: alive_ stays true.
        EngineLog(LogLevel::Error, fmt::format("The page of {:?} crashed", name_));
    }
}

void host::devtools::DevToolsBrowser::OnPageEvent(const std::string& payload)
{
    std::string error;
    const std::optional<bridge::List> arguments = bridge::ParseArguments(payload, error);
    if (!arguments)
    {
        EngineLog(LogLevel::Warning,
                  fmt::format("Dropped an event of the page of {:?} ({} bytes): {}", name_, payload.size(), error));
        return;
    }
    // Observers hear of the event before and after the client handles it, with the same parsed
    // arguments.
    NotifyPageEvent(name_, *arguments);
    host::boundary::Enter([&] { client_->OnProcessMessageReceived("emit_event", *arguments); });
    NotifyPageEventHandled(name_, *arguments);
}

void host::devtools::DevToolsBrowser::OnEngineGone()
{
    // From here on no command is sent; then the worker stops.
    alive_.store(false);
    paints_.Stop();
}

void host::devtools::DevToolsBrowser::Evaluate(const std::string& code, Connection::ResultHandler done)
{
    // Once the page is gone, `done` is never called.
    if (alive_.load())
    {
        connection_.Send("Runtime.evaluate", Json{{"expression", code}}, sessionId_, std::move(done));
    }
}

host::browser::BrowserHost* host::devtools::DevToolsBrowser::GetHost()
{
    // Null tells the caller that the page takes no more input.
    return alive_.load() ? this : nullptr;
}

void host::devtools::DevToolsBrowser::ExecuteJavaScript(const std::string& code, const std::string& scriptUrl,
                                                        std::int32_t startLine)
{
    // The observer hears of every script, even one that is no longer sent.
    NotifyScript(name_, code);
    if (!alive_.load())
    {
        return;
    }
    // The protocol takes no script address or first line: a source-URL
    // comment names the script in the page's traces, and lines are counted
    // from 1.
    (void)startLine;
    // The newline puts the sourceURL comment on a line of its own, whatever the code's last line
    // holds. No handler is given, so the answer is dropped.
    connection_.Send("Runtime.evaluate", Json{{"expression", code + "\n//# sourceURL=" + scriptUrl}}, sessionId_);
}

void host::devtools::DevToolsBrowser::SendInput(std::string_view method, Json params)
{
    // The observer sees the input even when it is not sent.
    NotifyInput(name_, params);
    if (alive_.load())
    {
        connection_.Send(method, std::move(params), sessionId_);
    }
}

void host::devtools::DevToolsBrowser::SendKeyEvent(const browser::KeyEvent& event)
{
    SendInput("Input.dispatchKeyEvent", KeyEventParams(event));
}

void host::devtools::DevToolsBrowser::SendMouseMoveEvent(const browser::MouseEvent& event, bool mouseLeave)
{
    SendInput("Input.dispatchMouseEvent", MouseMoveParams(event, mouseLeave));
}

void host::devtools::DevToolsBrowser::SendMouseClickEvent(const browser::MouseEvent& event,
                                                          browser::MouseButton button, bool mouseUp,
                                                          std::int32_t clickCount)
{
    Json params = MouseClickParams(event, button, mouseUp, clickCount);
    NotifyInput(name_, params);
    if (!alive_.load())
    {
        return;
    }
    Connection::ResultHandler afterRelease;
    // Only a release of the right button gets an answer handler.
    if (button == browser::MouseButton::Right && mouseUp)
    {
        // Where the engine opens the page's context menu, once the page had
        // the release. A headless engine draws none; the client still
        // decides whether one would open.
        afterRelease = [this](const Json&, const std::string&) {
            // Runs on the reader thread once the engine answered the release, whatever the answer
            // said; the client may change this fixed list of items.
            browser::ContextMenuModel model({"Back", "Forward", "Reload", "Save as...", "Print...", "View source"});
            host::boundary::Enter([&] { client_->OnBeforeContextMenu(model); });
            // Counted after the client had the model, so it reflects what the client left in it.
            NotifyContextMenu(name_, model.Count());
        };
    }
    connection_.Send("Input.dispatchMouseEvent", std::move(params), sessionId_, std::move(afterRelease));
}

void host::devtools::DevToolsBrowser::SendMouseWheelEvent(const browser::MouseEvent& event, std::int32_t deltaX,
                                                          std::int32_t deltaY)
{
    SendInput("Input.dispatchMouseEvent", MouseWheelParams(event, deltaX, deltaY));
}

void host::devtools::DevToolsBrowser::Invalidate(browser::PaintElement)
{
    // The element is not looked at: every invalidation asks the worker for the same repaint.
    paints_.Repaint();
}

void host::devtools::DevToolsBrowser::WasResized()
{
    const browser::Rect view = host::boundary::Enter([&] { return client_->GetViewRect(); });
    // Only width and height are compared; an unchanged size sends nothing.
    if (view.width != view_.width || view.height != view_.height)
    {
        SetViewSize(view);
    }
}
