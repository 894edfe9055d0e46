/*
 * Lets a scenario call velmora's exported functions by name with JSON arguments, and returns what
 * happened as a trace record. CallExport finds the name in a fixed table and wraps the arguments
 * in an Arguments reader. Each entry then reads its arguments in order, checks that none are left
 * over, calls the export and writes its result into the record. Browsers created this way are
 * remembered by name in one process-wide map, which ExportedBrowser consults after the UI's own
 * browser, so later calls can name a browser instead of passing a pointer. Bad names, types or
 * counts raise std::invalid_argument.
 */
#include "Host/Sim/App/ExportCalls.h"

#include "Client/Private/CEF/CEFBrowser.h"
#include "Client/Private/UI/UserInterface.h"
#include "Client/Public/VelmoraExports.h"
#include "Host/Sim/Scenario/Trace.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace host::sim
{
    namespace
    {
        // Fill byte for text buffers: bytes still equal to it after the call were not written by
        // the export.
        constexpr char kFill = 0x7F;

        // The browsers made through the exports, by the name they were given.
        std::map<std::string, CEFBrowser*>& Browsers()
        {
            // Only successful VLM_CefCreateBrowser calls add entries; creating again under the
            // same name replaces the stored pointer.
            static std::map<std::string, CEFBrowser*> browsers;
            return browsers;
        }

        // A module's C callback for page events: it records what it got.
        void RecordJsEvent(CEFBrowser* browser, const char* eventName, const char* payload, void*)
        {
            // Attached with a null user pointer, so the last parameter is ignored.
            trace::Record({{"type", "js_callback"},
                           {"browser", browser->Name()},
                           {"event", eventName},
                           {"payload", payload}});
        }

        // The arguments of one call, read in order.
        class Arguments
        {
        public:
            // Keeps references to the name and the values, so both must outlive the reader. A
            // value that is not a list is refused before any argument is read.
            Arguments(const std::string& name, const nlohmann::json& values) : name_(name), values_(values)
            {
                if (!values_.is_array())
                {
                    throw std::invalid_argument(fmt::format("{}: the arguments are a list", name_));
                }
            }

            ~Arguments() = default;

            void End() const
            {
                // next_ is the count read so far. For example, VLM_CefBrowserSetHidden given three
                // values reads two, so this reports that it takes 2 arguments, not 3.
                if (next_ != values_.size())
                {
                    throw std::invalid_argument(
                        fmt::format("{} takes {} arguments, not {}", name_, next_, values_.size()));
                }
            }

            std::string Text()
            {
                const nlohmann::json& value = Next("a text");
                if (value.is_object() && value.size() == 1 && value.contains("game_file") &&
                    value["game_file"].is_string())
                {
                    return GameFileUrl(value["game_file"].get<std::string>());
                }
                if (!value.is_string())
                {
                    throw Wrong("a text");
                }
                return value.get<std::string>();
            }

            template <typename T>
            T Number()
            {
                const nlohmann::json& value = Next("a number");
                if (!value.is_number())
                {
                    throw Wrong("a number");
                }
                return value.get<T>();
            }

            bool Flag()
            {
                const nlohmann::json& value = Next("true or false");
                if (!value.is_boolean())
                {
                    throw Wrong("true or false");
                }
                return value.get<bool>();
            }

            CEFBrowser* Browser()
            {
                const nlohmann::json& value = Next("a browser's name");
                if (!value.is_string())
                {
                    throw Wrong("a browser's name");
                }
                // Resolves through ExportedBrowser, so the UI's own browser name is accepted as
                // well as those created by VLM_CefCreateBrowser.
                CEFBrowser* browser = ExportedBrowser(value.get<std::string>());
                if (browser == nullptr)
                {
                    throw std::invalid_argument(fmt::format("{}: no browser {:?}", name_, value.get<std::string>()));
                }
                return browser;
            }

        private:
            const nlohmann::json& Next(std::string_view what)
            {
                // The position in the message is 1-based: with two values, a third read reports
                // argument 3 as missing.
                if (next_ >= values_.size())
                {
                    throw std::invalid_argument(fmt::format("{}: argument {} ({}) is missing", name_, next_ + 1, what));
                }
                return values_[next_++];
            }

            std::invalid_argument Wrong(std::string_view what) const
            {
                // Next has already advanced, so next_ is the 1-based position of the value just
                // read.
                return std::invalid_argument(fmt::format("{}: argument {} must be {}", name_, next_, what));
            }

            const std::string& name_;
            const nlohmann::json& values_;
            std::size_t next_ = 0;
        };

        using Call = std::function<void(Arguments& arguments, nlohmann::ordered_json& record)>;

        template <typename R>
        Call Getter(R (*function)())
        {
            // End runs before the export, so extra arguments fail without calling it.
            return [function](Arguments& arguments, nlohmann::ordered_json& record) {
                arguments.End();
                // The export's result goes straight into the JSON, as a number or a bool.
                record["result"] = function();
            };
        }

        Call TextGetter(std::size_t (*function)(char*, std::size_t))
        {
            return [function](Arguments& arguments, nlohmann::ordered_json& record) {
                // The one argument is the buffer size; the export gets a null pointer when it is
                // 0.
                const auto size = arguments.Number<std::size_t>();
                arguments.End();
                std::vector<char> buffer(size, kFill);
                record["result"] = function(buffer.empty() ? nullptr : buffer.data(), size);
                // A buffer the export left untouched records null instead of text. An empty buffer
                // counts as untouched, since all_of holds over no elements.
                if (std::all_of(buffer.begin(), buffer.end(), [](char c) { return c == kFill; }))
                {
                    record["buffer"] = nullptr;
                    return;
                }
                // The text runs to the first zero byte, or to the end of the buffer when there is
                // none.
                const auto zero = std::find(buffer.begin(), buffer.end(), '\0');
                record["buffer"] = std::string(buffer.begin(), zero);
            };
        }

        const std::map<std::string, Call, std::less<>>& Calls()
        {
            // Built once, on first use. std::less<> lets find take other string types without
            // building a std::string.
            static const std::map<std::string, Call, std::less<>> calls{
                {"VLM_IsCefReady", Getter(&VLM_IsCefReady)},
                {"VLM_CefCreateBrowser",
                 [](Arguments& arguments, nlohmann::ordered_json& record) {
                     const std::string name = arguments.Text();
                     const std::string url = arguments.Text();
                     const auto zIndex = arguments.Number<std::uint32_t>();
                     arguments.End();
                     CEFBrowser* browser = VLM_CefCreateBrowser(name.c_str(), url.c_str(), zIndex);
                     // A failed creation records null and adds no name to the map.
                     if (browser == nullptr)
                     {
                         record["result"] = nullptr;
                         return;
                     }
                     Browsers()[name] = browser;
                     // The record holds the name, which later calls pass back to reach this
                     // browser.
                     record["result"] = name;
                 }},
                {"VLM_CefExecuteJavaScript",
                 [](Arguments& arguments, nlohmann::ordered_json& record) {
                     CEFBrowser* browser = arguments.Browser();
                     const std::string code = arguments.Text();
                     arguments.End();
                     VLM_CefExecuteJavaScript(browser, code.c_str());
                     record["result"] = nullptr;
                 }},
                {"VLM_CefListenOnJSEvents",
                 [](Arguments& arguments, nlohmann::ordered_json& record) {
                     CEFBrowser* browser = arguments.Browser();
                     const bool on = arguments.Flag();
                     arguments.End();
                     // true attaches RecordJsEvent so that page events land in the trace; false
                     // passes a null callback.
                     VLM_CefListenOnJSEvents(browser, on ? &RecordJsEvent : nullptr, nullptr);
                     record["result"] = nullptr;
                 }},
                {"VLM_CefBrowserSetHidden",
                 [](Arguments& arguments, nlohmann::ordered_json& record) {
                     CEFBrowser* browser = arguments.Browser();
                     const bool hidden = arguments.Flag();
                     arguments.End();
                     VLM_CefBrowserSetHidden(browser, hidden);
                     record["result"] = nullptr;
                 }},
                {"VLM_CefIsBrowserHidden",
                 [](Arguments& arguments, nlohmann::ordered_json& record) {
                     CEFBrowser* browser = arguments.Browser();
                     arguments.End();
                     record["result"] = VLM_CefIsBrowserHidden(browser);
                 }},
                {"VLM_CefBrowserGetZIndex",
                 [](Arguments& arguments, nlohmann::ordered_json& record) {
                     CEFBrowser* browser = arguments.Browser();
                     arguments.End();
                     record["result"] = VLM_CefBrowserGetZIndex(browser);
                 }},
                {"VLM_CefManualRender",
                 [](Arguments& arguments, nlohmann::ordered_json& record) {
                     CEFBrowser* browser = arguments.Browser();
                     arguments.End();
                     VLM_CefManualRender(browser);
                     record["result"] = nullptr;
                 }},
                {"VLM_ShowNotification",
                 [](Arguments& arguments, nlohmann::ordered_json& record) {
                     // Arguments are read in the export's own order: type, title, message,
                     // duration.
                     const auto type = arguments.Number<std::int32_t>();
                     const std::string title = arguments.Text();
                     const std::string message = arguments.Text();
                     const auto duration = arguments.Number<std::int32_t>();
                     arguments.End();
                     VLM_ShowNotification(type, title.c_str(), message.c_str(), duration);
                     record["result"] = nullptr;
                 }},
                {"VLM_UI_GetDisplayMode", Getter(&VLM_UI_GetDisplayMode)},
                {"VLM_UI_GetPage", Getter(&VLM_UI_GetPage)},
                {"VLM_UI_GetLoginStage", Getter(&VLM_UI_GetLoginStage)},
                {"VLM_UI_GetRecoveryStage", Getter(&VLM_UI_GetRecoveryStage)},
                {"VLM_UI_GetPlayerCarFuel", Getter(&VLM_UI_GetPlayerCarFuel)},
                {"VLM_UI_GetPlayerCarSpeed", Getter(&VLM_UI_GetPlayerCarSpeed)},
                {"VLM_UI_GetPlayerCoins", Getter(&VLM_UI_GetPlayerCoins)},
                {"VLM_UI_GetPlayerMoney", Getter(&VLM_UI_GetPlayerMoney)},
                {"VLM_UI_GetPlayerRUBC", Getter(&VLM_UI_GetPlayerRUBC)},
                {"VLM_UI_GetPlayerSatiety", Getter(&VLM_UI_GetPlayerSatiety)},
                {"VLM_UI_GetLoginError", TextGetter(&VLM_UI_GetLoginError)},
                {"VLM_UI_GetPlayerBanInfo", TextGetter(&VLM_UI_GetPlayerBanInfo)},
                {"VLM_UI_GetRecoveryError", TextGetter(&VLM_UI_GetRecoveryError)},
                {"VLM_UI_GetSignupError", TextGetter(&VLM_UI_GetSignupError)},
                {"VLM_UI_GetServerName", TextGetter(&VLM_UI_GetServerName)},
                {"VLM_UI_IsHudEnabled", Getter(&VLM_UI_IsHudEnabled)},
                {"VLM_UI_IsLoginLoading", Getter(&VLM_UI_IsLoginLoading)},
                {"VLM_UI_IsPlayerCarEngineOn", Getter(&VLM_UI_IsPlayerCarEngineOn)},
                {"VLM_UI_IsPlayerCarHasLimit", Getter(&VLM_UI_IsPlayerCarHasLimit)},
                {"VLM_UI_IsPlayerCarLocked", Getter(&VLM_UI_IsPlayerCarLocked)},
                {"VLM_UI_IsPlayerDisease", Getter(&VLM_UI_IsPlayerDisease)},
                {"VLM_UI_IsPlayerFracture", Getter(&VLM_UI_IsPlayerFracture)},
                {"VLM_UI_IsPlayerInCar", Getter(&VLM_UI_IsPlayerInCar)},
                {"VLM_UI_IsPlayerSwimming", Getter(&VLM_UI_IsPlayerSwimming)},
                {"VLM_UI_IsRecoveryLoading", Getter(&VLM_UI_IsRecoveryLoading)},
                {"VLM_UI_IsSaveLoginPassword", Getter(&VLM_UI_IsSaveLoginPassword)},
                {"VLM_UI_IsSignupLoading", Getter(&VLM_UI_IsSignupLoading)},
                {"VLM_UI_IsSpeedometerEnabled", Getter(&VLM_UI_IsSpeedometerEnabled)},
                {"VLM_UI_IsSquadListEnabled", Getter(&VLM_UI_IsSquadListEnabled)},
                {"VLM_UI_IsTablistEnabled", Getter(&VLM_UI_IsTablistEnabled)},
            };
            return calls;
        }
    }

    std::string GameFileUrl(const std::string& relative)
    {
        // Relative to the working directory and normalised, so "ui/../x.html" ends up as
        // <cwd>/x.html.
        const std::string path = (std::filesystem::current_path() / relative).lexically_normal().string();
        std::string url = "file://";
        for (const unsigned char c : path)
        {
            if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            {
                url.push_back(static_cast<char>(c));
            }
            else
            {
                url += fmt::format("%{:02X}", c);
            }
        }
        return url;
    }

    CEFBrowser* ExportedBrowser(const std::string& name)
    {
        // The UI's browser is looked up live from UserInterface, and only once that singleton
        // exists; before that, the name falls through to the map.
        if (name == UserInterface::kBrowserName && Singleton<UserInterface>::IsInitialized())
        {
            return Singleton<UserInterface>::Get().Browser().get();
        }
        const auto found = Browsers().find(name);
        // Null when neither source holds the name.
        return found != Browsers().end() ? found->second : nullptr;
    }

    nlohmann::ordered_json CallExport(const std::string& name, const nlohmann::json& arguments)
    {
        const auto found = Calls().find(name);
        // An unknown name fails before the arguments are looked at.
        if (found == Calls().end())
        {
            throw std::invalid_argument(fmt::format("velmora exports no function {:?}", name));
        }
        Arguments reader(name, arguments);
        // Ordered JSON keeps type and name first, ahead of whatever keys the entry adds.
        nlohmann::ordered_json record{{"type", "export_result"}, {"name", name}};
        // An exception from the entry leaves here, and no record is returned.
        found->second(reader, record);
        return record;
    }
}
