#pragma once

// The functions velmora.dll exports to the other modules of the game process.
// All are C functions with the C calling convention; texts are UTF-8 and end
// with a zero byte. None raises: a failure inside one is written to the log
// and gives null, false or 0.
//
// A browser handle stays valid for the life of the process. Text getters copy
// the text and its terminating zero into `buffer` when `size` (in bytes) is
// large enough, leave the buffer untouched otherwise, and always return the
// size needed (the text's length in bytes plus 1).

#include "Shared/Public/Export.h"

#include <cstddef>
#include <cstdint>

class CEFBrowser;

// The browser, the event name, the payload (the event's first argument as
// text, empty when it is no string), the user data.
using VLM_JsEventCallback = void (*)(CEFBrowser* browser, const char* eventName, const char* payload, void* userData);

// The browser engine
VLM_EXPORT bool VLM_IsCefReady();
VLM_EXPORT CEFBrowser* VLM_CefCreateBrowser(const char* name, const char* url, std::uint32_t zIndex);
VLM_EXPORT void VLM_CefExecuteJavaScript(CEFBrowser* browser, const char* code);
VLM_EXPORT void VLM_CefListenOnJSEvents(CEFBrowser* browser, VLM_JsEventCallback callback, void* userData);
VLM_EXPORT void VLM_CefBrowserSetHidden(CEFBrowser* browser, bool hidden);
VLM_EXPORT bool VLM_CefIsBrowserHidden(CEFBrowser* browser);
VLM_EXPORT std::uint32_t VLM_CefBrowserGetZIndex(CEFBrowser* browser);
VLM_EXPORT void VLM_CefManualRender(CEFBrowser* browser);

// The main interface
VLM_EXPORT void VLM_ShowNotification(std::int32_t type, const char* title, const char* message,
                                     std::int32_t duration);
VLM_EXPORT std::uint32_t VLM_UI_GetDisplayMode();
VLM_EXPORT std::int32_t VLM_UI_GetPage();
VLM_EXPORT std::uint32_t VLM_UI_GetLoginStage();
VLM_EXPORT std::uint32_t VLM_UI_GetRecoveryStage();
VLM_EXPORT std::uint32_t VLM_UI_GetPlayerCarFuel();
VLM_EXPORT std::uint32_t VLM_UI_GetPlayerCarSpeed();
VLM_EXPORT std::int32_t VLM_UI_GetPlayerCoins();
VLM_EXPORT std::int32_t VLM_UI_GetPlayerMoney();
VLM_EXPORT std::int32_t VLM_UI_GetPlayerRUBC();
VLM_EXPORT float VLM_UI_GetPlayerSatiety();
VLM_EXPORT std::size_t VLM_UI_GetLoginError(char* buffer, std::size_t size);
VLM_EXPORT std::size_t VLM_UI_GetPlayerBanInfo(char* buffer, std::size_t size);
VLM_EXPORT std::size_t VLM_UI_GetRecoveryError(char* buffer, std::size_t size);
VLM_EXPORT std::size_t VLM_UI_GetSignupError(char* buffer, std::size_t size);
VLM_EXPORT std::size_t VLM_UI_GetServerName(char* buffer, std::size_t size);
VLM_EXPORT bool VLM_UI_IsHudEnabled();
VLM_EXPORT bool VLM_UI_IsLoginLoading();
VLM_EXPORT bool VLM_UI_IsPlayerCarEngineOn();
VLM_EXPORT bool VLM_UI_IsPlayerCarHasLimit();
VLM_EXPORT bool VLM_UI_IsPlayerCarLocked();
VLM_EXPORT bool VLM_UI_IsPlayerDisease();
VLM_EXPORT bool VLM_UI_IsPlayerFracture();
VLM_EXPORT bool VLM_UI_IsPlayerInCar();
VLM_EXPORT bool VLM_UI_IsPlayerSwimming();
VLM_EXPORT bool VLM_UI_IsRecoveryLoading();
VLM_EXPORT bool VLM_UI_IsSaveLoginPassword();
VLM_EXPORT bool VLM_UI_IsSignupLoading();
VLM_EXPORT bool VLM_UI_IsSpeedometerEnabled();
VLM_EXPORT bool VLM_UI_IsSquadListEnabled();
VLM_EXPORT bool VLM_UI_IsTablistEnabled();
