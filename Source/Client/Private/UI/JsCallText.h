#pragma once

#include "Shared/Public/String.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Builds the one-line script that calls a function of the page:
// `name(arg,arg,...)`, the arguments separated by "," without spaces.
//
//   JsCallText("API.setPlayerAmmo").Unsigned(30).Unsigned(90).Finish()
//     == "API.setPlayerAmmo(30,90)"
//
// Texts become double-quoted literals that only hold printable ASCII: `"` and
// `\` get a backslash, every other code point is written as `\u{HEX}`. No
// text can therefore end the literal early or split the line.
class JsCallText
{
public:
    explicit JsCallText(std::string_view function);

    // Decimal digits.
    JsCallText& Unsigned(std::uint32_t value);
    // The shortest decimal form that reads back as the same float; NaN and
    // the infinities use the page's own words NaN, Infinity and -Infinity.
    JsCallText& Float(float value);
    // true or false.
    JsCallText& Boolean(bool value);
    // A string literal of the code points.
    JsCallText& Text(std::u32string_view codePoints);
    JsCallText& Text(const char32_t* codePoints);
    JsCallText& Text(const String& text);
    // A string literal of UTF-8 bytes, decoded first (up to the first zero
    // byte; invalid sequences become U+FFFD).
    JsCallText& Utf8Text(std::string_view utf8);
    // "[" then the UTF-8 texts as literals separated by "," then "]".
    JsCallText& Utf8TextList(const std::vector<std::string>& utf8Texts);
    // The compact serialisation, non-ASCII kept as UTF-8. Invalid UTF-8
    // inside the value, or a discarded value (what a parse without exceptions
    // gives for a malformed text, which would serialise as `<discarded>`),
    // throws the JSON library's type_error; the text built so far stays as it
    // was.
    JsCallText& Json(const nlohmann::json& value);

    // Closes the call with ")" and hands out the text; the builder is empty
    // afterwards.
    std::string Finish();

private:
    void BeginArgument();

    std::string text_;
    bool hasArguments_ = false;
};
