/*
 * Turns typed arguments into the text of one page function call: the constructor writes the name
 * and "(", each argument method goes through BeginArgument for its leading comma, and Finish adds
 * ")" and hands the text out. Every text argument ends in AppendLiteral, which keeps printable
 * ASCII and escapes all other code points.
 */
#include "Client/Private/UI/JsCallText.h"

#include <fmt/format.h>

#include <cmath>
#include <iterator>
#include <utility>

namespace
{
    // Above this the \u{...} escape is a syntax error in the page.
    constexpr char32_t kLastCodePoint = 0x10FFFF;
    constexpr char32_t kReplacement = 0xFFFD;

    // `\u{` + upper-case hex digits without leading zeros + `}`.
    void AppendEscape(std::string& out, char32_t codePoint)
    {
        static constexpr char kHex[] = "0123456789ABCDEF";
        // A char32_t has 32 bits, so at most eight hex digits.
        char digits[8];
        std::size_t count = 0;
        do
        {
            digits[count++] = kHex[codePoint & 0xF];
            codePoint >>= 4;
        } while (codePoint != 0);
        out.append("\\u{");
        while (count > 0)
        {
            out.push_back(digits[--count]);
        }
        out.push_back('}');
    }

    void AppendLiteral(std::string& out, std::u32string_view codePoints)
    {
        // One byte per code point plus the two quotes; escapes make the text grow past this.
        out.reserve(out.size() + codePoints.size() + 2);
        out.push_back('"');
        for (char32_t codePoint : codePoints)
        {
            if (codePoint >= 32 && codePoint <= 126)
            {
                if (codePoint == U'"' || codePoint == U'\\')
                {
                    out.push_back('\\');
                }
                out.push_back(static_cast<char>(codePoint));
                continue;
            }
            AppendEscape(out, codePoint > kLastCodePoint ? kReplacement : codePoint);
        }
        out.push_back('"');
    }

    void AppendUtf8Literal(std::string& out, std::string_view utf8)
    {
        const String text = String::Decode(utf8.data(), utf8.size(), Encoding::Utf8);
        AppendLiteral(out, text.View());
    }
}

JsCallText::JsCallText(std::string_view function)
{
    // 32 bytes of headroom for the arguments after the name.
    text_.reserve(function.size() + 32);
    text_.append(function);
    text_.push_back('(');
}

void JsCallText::BeginArgument()
{
    if (hasArguments_)
    {
        text_.push_back(',');
    }
    hasArguments_ = true;
}

JsCallText& JsCallText::Unsigned(std::uint32_t value)
{
    BeginArgument();
    // The digits go straight onto text_ without an intermediate string.
    fmt::format_to(std::back_inserter(text_), "{}", value);
    return *this;
}

JsCallText& JsCallText::Float(float value)
{
    BeginArgument();
    if (std::isnan(value))
    {
        text_.append("NaN");
    }
    else if (std::isinf(value))
    {
        text_.append(value < 0 ? "-Infinity" : "Infinity");
    }
    else
    {
        // Example: 1.5f gives 1.5.
        fmt::format_to(std::back_inserter(text_), "{}", value);
    }
    return *this;
}

JsCallText& JsCallText::Boolean(bool value)
{
    BeginArgument();
    text_.append(value ? "true" : "false");
    return *this;
}

JsCallText& JsCallText::Text(std::u32string_view codePoints)
{
    BeginArgument();
    AppendLiteral(text_, codePoints);
    return *this;
}

JsCallText& JsCallText::Text(const char32_t* codePoints)
{
    return Text(std::u32string_view(codePoints));
}

JsCallText& JsCallText::Text(const String& text)
{
    return Text(text.View());
}

JsCallText& JsCallText::Utf8Text(std::string_view utf8)
{
    BeginArgument();
    AppendUtf8Literal(text_, utf8);
    return *this;
}

JsCallText& JsCallText::Utf8TextList(const std::vector<std::string>& utf8Texts)
{
    BeginArgument();
    text_.push_back('[');
    // This flag separates items inside the list, apart from hasArguments_, which separates
    // arguments; an empty vector gives [], and {"a","b"} gives ["a","b"].
    bool first = true;
    for (const std::string& text : utf8Texts)
    {
        if (!first)
        {
            text_.push_back(',');
        }
        first = false;
        AppendUtf8Literal(text_, text);
    }
    text_.push_back(']');
    return *this;
}

JsCallText& JsCallText::Json(const nlohmann::json& value)
{
    if (value.is_discarded())
    {
        throw nlohmann::json::type_error::create(302, "type must be a JSON value, but is discarded", &value);
    }
    // Serialised on its own first, so a value the library refuses leaves the
    // call as it was.
    const std::string serialised = value.dump();
    // Called only after dump succeeded, so a throw leaves neither a comma nor hasArguments_
    // changed.
    BeginArgument();
    text_.append(serialised);
    return *this;
}

std::string JsCallText::Finish()
{
    text_.push_back(')');
    // Reset together with the emptied text, so an argument added afterwards gets no leading comma.
    hasArguments_ = false;
    return std::exchange(text_, {});
}
