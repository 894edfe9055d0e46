#pragma once

#include "Host/DevTools/Connection.h"
#include "Host/DevTools/DevToolsBrowser.h"
#include "Host/Public/BrowserEngine.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace host::devtools
{
    // The switch that names the pipe ends uihost is given on Windows.
    inline constexpr std::string_view kSubprocessPipeSwitch = "vlm-pipe";

    // The engine: Chromium, brought up by the engine's sub-process program
    // (uihost) on a DevTools pipe. Initialize starts uihost with the
    // settings as Chromium switches; readiness is the engine's first answer.
    // Each browser is a page target the engine renders off-screen, shown
    // through its screencast.
    class DevToolsEngine final : public browser::Engine
    {
    public:
        ~DevToolsEngine() override;

        // The engine program LoadEngine found.
        void SetEngineProgram(std::filesystem::path program);
        const std::filesystem::path& EngineProgram() const noexcept
        {
            return engineProgram_;
        }

        bool Initialize(const browser::Settings& settings, std::shared_ptr<browser::App> app) override;
        std::int32_t GetExitCode() const override;
        bool CreateBrowser(const browser::WindowInfo& windowInfo, std::shared_ptr<browser::Client> client,
                           const std::u16string& url, const browser::BrowserSettings& settings) override;
        bool SetGlobalPreference(std::string_view name, bool value, std::string& error) override;

        // The newest browser of that window name; null when there is none.
        std::shared_ptr<DevToolsBrowser> FindBrowser(std::string_view name);

        // The sub-process's arguments for these settings and switches.
        static std::vector<std::string> SubprocessArguments(const std::filesystem::path& engineProgram,
                                                            const browser::Settings& settings,
                                                            const browser::CommandLine& commandLine);

        // Ends the engine and forgets it (for tests that start several).
        void Shutdown();
        // The engine dies now, as a crash would end it.
        void Kill();

    private:
        void OnEvent(std::string_view method, Json& params, const std::string& sessionId);
        void OnEnd(std::int32_t code);
        void Attach(const std::string& targetId, std::string name, std::shared_ptr<browser::Client> client,
                    browser::BrowserSettings settings, browser::Rect view, std::string url);

        std::filesystem::path engineProgram_;
        std::unique_ptr<Connection> connection_;
        std::shared_ptr<browser::App> app_;
        std::atomic<std::int32_t> exitCode_{0};
        // Set while the engine is ended on purpose: its end is no news.
        std::atomic<bool> shuttingDown_{false};
        std::mutex browsersMutex_;
        std::map<std::string, std::shared_ptr<DevToolsBrowser>, std::less<>> browsers_;
    };

    DevToolsEngine& TheEngine();
}
