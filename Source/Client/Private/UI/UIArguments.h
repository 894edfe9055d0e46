#pragma once

#include "Client/Private/UI/JsCallText.h"
#include "Client/Private/UI/UIPages.h"
#include "Client/Private/UI/UIValues.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How a stored UI value becomes the arguments of its page call; the
// Encoding column of VELMORA_UI_VALUES names one of these.
namespace ui_arguments
{
    inline void Boolean(JsCallText& call, bool value)
    {
        call.Boolean(value);
    }

    // A value held in a signed field is sent as its unsigned 32-bit reading.
    template <std::integral T>
    void Unsigned(JsCallText& call, T value)
    {
        call.Unsigned(static_cast<std::uint32_t>(value));
    }

    inline void Float(JsCallText& call, float value)
    {
        call.Float(value);
    }

    template <std::size_t N>
    void Floats(JsCallText& call, const std::array<float, N>& values)
    {
        for (float value : values)
        {
            call.Float(value);
        }
    }

    inline void Text(JsCallText& call, const String& text)
    {
        call.Text(text);
    }

    inline void Utf8Text(JsCallText& call, const std::string& utf8)
    {
        call.Utf8Text(utf8);
    }

    inline void Utf8TextList(JsCallText& call, const std::vector<std::string>& utf8Texts)
    {
        call.Utf8TextList(utf8Texts);
    }

    inline void Json(JsCallText& call, const nlohmann::json& value)
    {
        call.Json(value);
    }

    // The page's name of the page number.
    inline void PageName(JsCallText& call, std::int32_t page)
    {
        call.Utf8Text(::PageName(page));
    }

    inline void Ammo(JsCallText& call, const UIAmmo& ammo)
    {
        call.Unsigned(ammo.inClip).Unsigned(ammo.reserve);
    }
}
