#pragma once

#include "Host/Public/GameAddress.h"
#include "Shared/Public/BridgeValue.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The browser engine: windowless browsers that paint into memory, run
// JavaScript, send the events of their pages and take keyboard and mouse
// input. The engine runs on threads of its own; every callback of this file
// arrives on one of them, never on the thread that called into the engine.
namespace host::browser
{
    // A rectangle of a view, in pixels.
    struct Rect
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;

        friend bool operator==(const Rect&, const Rect&) = default;
    };

    // Finds the engine in the current directory (where the engine folder has
    // been made current) and keeps what it found for Initialize. 0 when it is
    // there, else the system's error code of the failed load
    // (ERROR_MOD_NOT_FOUND when the engine's files are missing).
    std::uint32_t LoadEngine();

    // Makes `folder` one of the process's DLL search folders (AddDllDirectory).
    bool AddDllDirectory(const std::filesystem::path& folder);

    // The process's current directory, and making another one current
    // (GetCurrentDirectoryW, SetCurrentDirectoryW). The simulated process
    // keeps its own, so the host program's working directory never changes.
    std::filesystem::path CurrentDirectory();
    bool ChangeCurrentDirectory(const std::filesystem::path& folder);

    // cef_state_t.
    enum class State : std::int32_t
    {
        Default = 0,
        Enabled = 1,
        Disabled = 2,
    };

    // cef_log_severity_t values.
    constexpr std::int32_t kLogSeverityVerbose = 1;
    // cef_runtime_style_t: CEF_RUNTIME_STYLE_ALLOY.
    constexpr std::int32_t kRuntimeStyleAlloy = 2;

    // What the engine starts with. Paths are those of the engine folder.
    struct Settings
    {
        bool noSandbox = false;
        std::filesystem::path browserSubprocessPath;
        bool multiThreadedMessageLoop = false;
        bool windowlessRenderingEnabled = false;
        std::filesystem::path cachePath;
        std::filesystem::path logFile;
        std::int32_t logSeverity = 0;
        std::filesystem::path resourcesDirPath;
        std::filesystem::path localesDirPath;
    };

    // One command-line switch, with its value or without one.
    struct Switch
    {
        std::string name;
        std::string value;
    };

    // The engine's command line as the application may extend it.
    class CommandLine
    {
    public:
        void AppendSwitch(std::string name)
        {
            switches_.push_back({std::move(name), {}});
        }
        void AppendSwitchWithValue(std::string name, std::string value)
        {
            switches_.push_back({std::move(name), std::move(value)});
        }
        const std::vector<Switch>& Switches() const noexcept
        {
            return switches_;
        }

    private:
        std::vector<Switch> switches_;
    };

    // The application object: the engine asks it for its command line before
    // starting and tells it when its context is initialised.
    class App
    {
    public:
        virtual ~App() = default;
        virtual void OnBeforeCommandLineProcessing(CommandLine& commandLine) = 0;
        // On an engine thread.
        virtual void OnContextInitialized() = 0;
    };

    // cef_window_info_t as far as a windowless browser uses it. The window
    // name names the browser in the engine's own diagnostics.
    struct WindowInfo
    {
        std::string windowName;
        GameAddress parentWindow = 0;
        bool windowlessRenderingEnabled = false;
        std::int32_t runtimeStyle = 0;
    };

    // cef_browser_settings_t as far as it is set.
    struct BrowserSettings
    {
        std::int32_t windowlessFrameRate = 0;
        State remoteFonts = State::Default;
        State javascript = State::Default;
        State javascriptAccessClipboard = State::Default;
        State javascriptDomPaste = State::Default;
        State webgl = State::Default;
        // ARGB; 0 is fully transparent.
        std::uint32_t backgroundColor = 0;
    };

    // cef_key_event_type_t.
    enum class KeyEventType : std::int32_t
    {
        RawKeyDown = 0,
        KeyDown = 1,
        KeyUp = 2,
        Char = 3,
    };

    // cef_event_flags_t.
    enum EventFlags : std::uint32_t
    {
        kEventFlagNone = 0,
        kEventFlagCapsLockOn = 1u << 0,
        kEventFlagShiftDown = 1u << 1,
        kEventFlagControlDown = 1u << 2,
        kEventFlagAltDown = 1u << 3,
        kEventFlagLeftMouseButton = 1u << 4,
        kEventFlagMiddleMouseButton = 1u << 5,
        kEventFlagRightMouseButton = 1u << 6,
        kEventFlagCommandDown = 1u << 7,
        kEventFlagNumLockOn = 1u << 8,
        kEventFlagIsKeyPad = 1u << 9,
        kEventFlagIsLeft = 1u << 10,
        kEventFlagIsRight = 1u << 11,
    };

    struct KeyEvent
    {
        KeyEventType type = KeyEventType::RawKeyDown;
        std::uint32_t modifiers = 0;
        std::int32_t windowsKeyCode = 0;
        std::int32_t nativeKeyCode = 0;
        bool isSystemKey = false;
        char16_t character = 0;
        char16_t unmodifiedCharacter = 0;

        friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
    };

    struct MouseEvent
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint32_t modifiers = 0;

        friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
    };

    // cef_mouse_button_type_t.
    enum class MouseButton : std::int32_t
    {
        Left = 0,
        Middle = 1,
        Right = 2,
    };

    // cef_paint_element_type_t.
    enum class PaintElement : std::int32_t
    {
        View = 0,
        Popup = 1,
    };

    // The part of a browser that takes input and repaints.
    class BrowserHost
    {
    public:
        virtual ~BrowserHost() = default;
        virtual void SendKeyEvent(const KeyEvent& event) = 0;
        virtual void SendMouseMoveEvent(const MouseEvent& event, bool mouseLeave) = 0;
        virtual void SendMouseClickEvent(const MouseEvent& event, MouseButton button, bool mouseUp,
                                         std::int32_t clickCount) = 0;
        virtual void SendMouseWheelEvent(const MouseEvent& event, std::int32_t deltaX, std::int32_t deltaY) = 0;
        // The whole view is painted again.
        virtual void Invalidate(PaintElement element) = 0;
        // The view asks the client for its rectangle again.
        virtual void WasResized() = 0;
    };

    // One browser of the engine. Any thread.
    class Browser
    {
    public:
        virtual ~Browser() = default;
        // Null once the engine is gone.
        virtual BrowserHost* GetHost() = 0;
        // Runs `code` in the main frame's page; `scriptUrl` and `startLine`
        // name it in the page's error traces. Nothing waits for the result.
        virtual void ExecuteJavaScript(const std::string& code, const std::string& scriptUrl,
                                       std::int32_t startLine) = 0;
    };

    // The items of a context menu about to open.
    class ContextMenuModel
    {
    public:
        explicit ContextMenuModel(std::vector<std::string> items) : items_(std::move(items)) {}
        void Clear() noexcept
        {
            items_.clear();
        }
        std::size_t Count() const noexcept
        {
            return items_.size();
        }
        const std::vector<std::string>& Items() const noexcept
        {
            return items_;
        }

    private:
        std::vector<std::string> items_;
    };

    // What the engine asks and tells about one browser. Every call arrives on
    // an engine thread, inside host::boundary::Enter: an exception out of one
    // is a crash.
    class Client
    {
    public:
        virtual ~Client() = default;

        virtual void OnAfterCreated(std::shared_ptr<Browser> browser) = 0;
        // The view's rectangle; its size is the size the page is laid out in.
        virtual Rect GetViewRect() = 0;
        // `buffer` holds width x height pixels, B, G, R, A bytes with straight
        // alpha, rows top first; it stays valid until the call returns.
        virtual void OnPaint(PaintElement type, const std::vector<Rect>& dirtyRects, const void* buffer,
                             std::int32_t width, std::int32_t height) = 0;
        // A message of the page's renderer: "emit_event" carries the
        // arguments of one `cef.emit` call.
        virtual bool OnProcessMessageReceived(std::string_view name, const bridge::List& arguments) = 0;
        // A context menu is about to open with these items; a cleared model
        // opens none.
        virtual void OnBeforeContextMenu(ContextMenuModel& model) = 0;
    };

    // The engine itself. One per process.
    class Engine
    {
    public:
        virtual ~Engine() = default;

        // Starts the engine found by LoadEngine. False when it cannot start;
        // GetExitCode tells why.
        virtual bool Initialize(const Settings& settings, std::shared_ptr<App> app) = 0;
        // The code of the last failure to start or to create a browser.
        virtual std::int32_t GetExitCode() const = 0;

        // Asks for a browser; false when the request is refused at once. The
        // browser arrives later through `client`'s OnAfterCreated.
        virtual bool CreateBrowser(const WindowInfo& windowInfo, std::shared_ptr<Client> client,
                                   const std::u16string& url, const BrowserSettings& settings) = 0;

        // Sets a preference of the global request context; false with the
        // engine's error text when the engine does not take it.
        virtual bool SetGlobalPreference(std::string_view name, bool value, std::string& error) = 0;
    };

    // The process's engine.
    Engine& GetEngine();
}
