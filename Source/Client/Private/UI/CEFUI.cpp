#include "Client/Private/UI/CEFUI.h"

#include "Client/Private/UI/JsCallText.h"
#include "Client/Private/UI/NotificationTypes.h"
#include "Client/Private/UI/UIArguments.h"

#include <bit>
#include <cstddef>
#include <utility>

namespace
{
    // Values compare by value.
    template <typename T>
    bool Same(const T& stored, const T& value)
    {
        return stored == value;
    }

    // 0 and -0 are the same number. A NaN never equals itself, so a NaN is
    // the same only as the identical NaN: one read every frame counts as
    // unchanged instead of being pushed again each time.
    bool Same(float stored, float value)
    {
        return stored == value || std::bit_cast<std::uint32_t>(stored) == std::bit_cast<std::uint32_t>(value);
    }

    template <std::size_t N>
    bool Same(const std::array<float, N>& stored, const std::array<float, N>& value)
    {
        for (std::size_t i = 0; i < N; ++i)
        {
            if (!Same(stored[i], value[i]))
            {
                return false;
            }
        }
        return true;
    }

    // One builder per item: the call that shows `value` on the page.
#define VELMORA_UI_CALL(Name, field, Type, initial, Encoding, resync)                                              \
    std::string Call##Name(const Type& value)                                                                       \
    {                                                                                                               \
        JsCallText call("API.set" #Name);                                                                           \
        ui_arguments::Encoding(call, value);                                                                        \
        return call.Finish();                                                                                       \
    }
    VELMORA_UI_VALUES(VELMORA_UI_CALL)
#undef VELMORA_UI_CALL
}

void CEFUI::Initialize()
{
    // The storage outlives a Terminate; a new run starts from the page's
    // starting values again.
    std::lock_guard lock(mutex_);
    values_ = UIValues{};
}

void CEFUI::Terminate()
{
    std::shared_ptr<IBrowser> released;
    {
        std::lock_guard lock(mutex_);
        released = std::move(browser_);
    }
}

void CEFUI::SetBrowser(std::shared_ptr<IBrowser> browser)
{
    // The previous browser is let go outside the lock.
    std::shared_ptr<IBrowser> previous;
    std::lock_guard lock(mutex_);
    previous = std::exchange(browser_, std::move(browser));
    if (!browser_)
    {
        return;
    }
    // Every stored value was built into a call once before it was stored,
    // so none of these throws.
#define VELMORA_UI_RESYNC(Name, field, Type, initial, Encoding, resync)                                            \
    if constexpr (resync)                                                                                           \
    {                                                                                                               \
        Execute(Call##Name(values_.field));                                                                         \
    }
    VELMORA_UI_VALUES(VELMORA_UI_RESYNC)
#undef VELMORA_UI_RESYNC
}

void CEFUI::AddNotification(std::int32_t type, const String& title, const String& text, std::uint32_t duration)
{
    std::lock_guard lock(mutex_);
    if (!browser_)
    {
        return;
    }
    Execute(JsCallText("API.addNotification")
                .Utf8Text(NotificationTypeName(type))
                .Text(title)
                .Text(text)
                .Unsigned(duration)
                .Finish());
}

template <typename T>
void CEFUI::Update(T& field, const T& value, CallBuilder<T> call)
{
    // Only the game thread writes the values, so reading them here needs no
    // lock.
    if (Same(field, value))
    {
        return;
    }
    Change(field, value, call);
}

template <typename T>
void CEFUI::Change(T& field, const T& value, CallBuilder<T> call)
{
    // Built before it is stored: a value the page cannot be given is never
    // kept, so every later full push can still be built. The lock orders the
    // write and its push against a full push.
    const std::string text = call(value);
    std::lock_guard lock(mutex_);
    field = value;
    if (browser_)
    {
        Execute(text);
    }
}

void CEFUI::Execute(const std::string& call)
{
    browser_->ExecuteJavaScript(call);
}

#define VELMORA_UI_SETTER(Name, field, Type, initial, Encoding, resync)                                            \
    void CEFUI::Set##Name(UIValueArgument<Type> value)                                                              \
    {                                                                                                               \
        Update<Type>(values_.field, value, &Call##Name);                                                            \
    }
VELMORA_UI_VALUES(VELMORA_UI_SETTER)
#undef VELMORA_UI_SETTER
