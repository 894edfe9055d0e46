/*
 * Exports notification display and read access to the values that CEFUI stores for the main
 * interface. Scalar values go through a macro that wraps a read of one field in GuardExport, with
 * a zero-initialised fallback. Text values are turned into UTF-8 and copied out through
 * CopyTextResult, which returns the size needed. A caller can therefore ask once for the size,
 * then call again with a buffer that size.
 */
#include "Client/Public/VelmoraExports.h"

#include "Client/Private/Exports/ExportGuard.h"
#include "Client/Private/Exports/TextResult.h"
#include "Client/Private/UI/CEFUI.h"
#include "Client/Private/UI/UserInterface.h"
#include "Shared/Public/String.h"

#include <stdexcept>

namespace
{
    const UIValues& Values()
    {
        return Singleton<CEFUI>::Get().Values();
    }

    String Utf8Text(const char* text)
    {
        if (text == nullptr)
        {
            throw std::invalid_argument("no text");
        }
        // Null is rejected before conversion; the invalid_argument is logged by the export's
        // guard, and then no notification is added.
        return String(text, Encoding::Utf8);
    }

    // Read maps the stored values to the text to return; name labels the log line when the call
    // fails.
    template <typename Read>
    std::size_t TextGetter(std::string_view name, char* buffer, std::size_t size, Read read)
    {
        // On failure the guard returns 0, which a successful call never returns, since the size
        // needed counts the terminating zero.
        return GuardExport(name, std::size_t{0}, [&] { return CopyTextResult(read(Values()), buffer, size); });
    }
}

VLM_EXPORT void VLM_ShowNotification(std::int32_t type, const char* title, const char* message, std::int32_t duration)
{
    GuardExport("VLM_ShowNotification", [&] {
        Singleton<UserInterface>::Get();
        // duration arrives signed and is cast to uint32, so a value of -1 is passed on as
        // 4294967295.
        Singleton<CEFUI>::Get().AddNotification(type, Utf8Text(title), Utf8Text(message),
                                                static_cast<std::uint32_t>(duration));
    });
}

// The values the main interface shows, as CEFUI last stored them.
#define VELMORA_VALUE_EXPORT(Export, Type, field)                                                                    \
    VLM_EXPORT Type Export()                                                                                          \
    {                                                                                                                 \
        return GuardExport(#Export, Type{}, [] { return static_cast<Type>(Values().field); });                       \
    }

// Each line defines one exported getter, named by its first argument; on failure it returns
// Type{}, that is 0, 0.0f or false.
VELMORA_VALUE_EXPORT(VLM_UI_GetDisplayMode, std::uint32_t, displayMode)
VELMORA_VALUE_EXPORT(VLM_UI_GetPage, std::int32_t, page)
VELMORA_VALUE_EXPORT(VLM_UI_GetLoginStage, std::uint32_t, loginStage)
VELMORA_VALUE_EXPORT(VLM_UI_GetRecoveryStage, std::uint32_t, recoveryStage)
VELMORA_VALUE_EXPORT(VLM_UI_GetPlayerCarFuel, std::uint32_t, carFuel)
VELMORA_VALUE_EXPORT(VLM_UI_GetPlayerCarSpeed, std::uint32_t, carSpeed)
VELMORA_VALUE_EXPORT(VLM_UI_GetPlayerCoins, std::int32_t, coins)
VELMORA_VALUE_EXPORT(VLM_UI_GetPlayerMoney, std::int32_t, money)
VELMORA_VALUE_EXPORT(VLM_UI_GetPlayerRUBC, std::int32_t, rubc)
VELMORA_VALUE_EXPORT(VLM_UI_GetPlayerSatiety, float, satiety)
VELMORA_VALUE_EXPORT(VLM_UI_IsHudEnabled, bool, hudEnabled)
VELMORA_VALUE_EXPORT(VLM_UI_IsLoginLoading, bool, loginLoading)
VELMORA_VALUE_EXPORT(VLM_UI_IsPlayerCarEngineOn, bool, carEngineOn)
VELMORA_VALUE_EXPORT(VLM_UI_IsPlayerCarHasLimit, bool, carHasLimit)
VELMORA_VALUE_EXPORT(VLM_UI_IsPlayerCarLocked, bool, carLocked)
VELMORA_VALUE_EXPORT(VLM_UI_IsPlayerDisease, bool, disease)
VELMORA_VALUE_EXPORT(VLM_UI_IsPlayerFracture, bool, fracture)
VELMORA_VALUE_EXPORT(VLM_UI_IsPlayerInCar, bool, inCar)
VELMORA_VALUE_EXPORT(VLM_UI_IsPlayerSwimming, bool, swimming)
VELMORA_VALUE_EXPORT(VLM_UI_IsRecoveryLoading, bool, recoveryLoading)
VELMORA_VALUE_EXPORT(VLM_UI_IsSaveLoginPassword, bool, saveLoginPassword)
VELMORA_VALUE_EXPORT(VLM_UI_IsSignupLoading, bool, signupLoading)
VELMORA_VALUE_EXPORT(VLM_UI_IsSpeedometerEnabled, bool, speedometerEnabled)
VELMORA_VALUE_EXPORT(VLM_UI_IsSquadListEnabled, bool, squadListEnabled)
VELMORA_VALUE_EXPORT(VLM_UI_IsTablistEnabled, bool, tablistEnabled)

#undef VELMORA_VALUE_EXPORT

VLM_EXPORT std::size_t VLM_UI_GetLoginError(char* buffer, std::size_t size)
{
    // The stored String is converted to UTF-8 on every call, so a size-then-fill pair of calls
    // converts twice and reads the value as it stands at each call.
    return TextGetter("VLM_UI_GetLoginError", buffer, size,
                      [](const UIValues& values) { return values.loginError.ToString(Encoding::Utf8); });
}

VLM_EXPORT std::size_t VLM_UI_GetPlayerBanInfo(char* buffer, std::size_t size)
{
    return TextGetter("VLM_UI_GetPlayerBanInfo", buffer, size,
                      [](const UIValues& values) { return values.banInfo.ToString(Encoding::Utf8); });
}

VLM_EXPORT std::size_t VLM_UI_GetRecoveryError(char* buffer, std::size_t size)
{
    return TextGetter("VLM_UI_GetRecoveryError", buffer, size,
                      [](const UIValues& values) { return values.recoveryError.ToString(Encoding::Utf8); });
}

VLM_EXPORT std::size_t VLM_UI_GetSignupError(char* buffer, std::size_t size)
{
    return TextGetter("VLM_UI_GetSignupError", buffer, size,
                      [](const UIValues& values) { return values.signupError.ToString(Encoding::Utf8); });
}

VLM_EXPORT std::size_t VLM_UI_GetServerName(char* buffer, std::size_t size)
{
    // serverName goes to CopyTextResult as it is, with no ToString conversion as in the other text
    // getters.
    return TextGetter("VLM_UI_GetServerName", buffer, size,
                      [](const UIValues& values) { return values.serverName; });
}
