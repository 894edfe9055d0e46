#pragma once

#include "Client/Private/CEF/IBrowser.h"
#include "Client/Private/UI/UIValues.h"
#include "Shared/Public/Singleton.h"
#include "Shared/Public/String.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// The only way native code changes what the main web page shows. It keeps the
// last value of every item the page displays (VELMORA_UI_VALUES) and calls the
// page's `API.setX(...)` when a value changes; when the page reports ready it
// gets the browser and pushes every value once, so the page always starts from
// the native state.
//
// Setters belong to the game thread: each compares the new value with the
// stored one (numbers by value, so 0 and -0 are the same, a NaN is unchanged
// only by an identical NaN; texts and JSON by value), stores it and calls the
// page only if it differs. A value whose call cannot be built (invalid UTF-8
// or a discarded value in JSON) throws the JSON library's type_error and the
// previous value stays. With no browser attached they only store. SetBrowser
// may come from the engine's UI thread; storing a changed value, pushing it
// and the full push of SetBrowser are serialised by one mutex, so the page
// never receives an older value after a newer one. An unchanged value costs
// one comparison and takes no lock.
class CEFUI
{
    friend class Singleton<CEFUI>;

public:
    // Stores `browser` (releasing the previous one) and pushes the 45 values
    // of the full push in the table's order. An empty pointer only detaches.
    void SetBrowser(std::shared_ptr<IBrowser> browser);

    // `API.addNotification`: type 0 "success", 1 "error", anything else
    // "info"; nothing is stored, so a notification without a browser is lost.
    void AddNotification(std::int32_t type, const String& title, const String& text, std::uint32_t duration);

    // One setter and one getter per item: SetHudEnabled(bool), ...,
    // SetPage(std::int32_t) (sent as the page's name, see PageName), ...,
    // SetNativeMinimapRect(const UIRect&) (not part of the full push). The
    // getters read without a lock, so a value being written at the same
    // moment may be read old.
#define VELMORA_UI_ACCESSORS(Name, field, Type, initial, Encoding, resync)                                         \
    void Set##Name(UIValueArgument<Type> value);                                                                    \
    UIValueArgument<Type> Get##Name() const noexcept                                                                \
    {                                                                                                               \
        return values_.field;                                                                                       \
    }
    VELMORA_UI_VALUES(VELMORA_UI_ACCESSORS)
#undef VELMORA_UI_ACCESSORS

    // One call with both numbers when either changed.
    void SetPlayerAmmo(std::uint32_t ammoInClip, std::uint32_t ammoReserve)
    {
        SetPlayerAmmo(UIAmmo{ammoInClip, ammoReserve});
    }

    // All stored values at once, read without a lock like the getters.
    const UIValues& Values() const noexcept
    {
        return values_;
    }

private:
    CEFUI() = default;

    // Every value goes back to the one the page starts from.
    void Initialize();
    // Releases the browser.
    void Terminate();

    // The call text that shows a value of type T on the page.
    template <typename T>
    using CallBuilder = std::string (*)(const T&);

    // Stores `value` and pushes it if it differs from `field`. The comparison
    // is all an unchanged value costs.
    template <typename T>
    void Update(T& field, const T& value, CallBuilder<T> call);
    // Builds the call of a changed value, then stores and pushes it.
    template <typename T>
    void Change(T& field, const T& value, CallBuilder<T> call);
    // Runs a call in the attached browser; mutex_ is held and a browser is
    // attached.
    void Execute(const std::string& call);

    std::mutex mutex_;
    std::shared_ptr<IBrowser> browser_;
    UIValues values_;
};
