/*
 * Converts typed parameter lists between the server's binary form and the page. RenderParameters
 * reads tag after tag from a BitStream into the text of a script array's elements.
 * EncodePageParameters builds a BitStream from the page's [type, value] pairs. Texts travel as
 * ANSI on the wire and as UTF-8 on the page, converted through String. Rendering stops at the
 * first cut-off parameter, while encoding fails as a whole only on an element that is not a list.
 */
#include "Client/Private/UI/ServerInterfaceParameters.h"

#include "Shared/Public/Logger.h"
#include "Shared/Public/String.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace server_interface
{
    namespace
    {
        // A text of the given length in bytes that follows its 32-bit
        // length; nothing when the message ends first.
        std::optional<std::string> ReadSizedText(BitStream& stream)
        {
            std::uint32_t length = 0;
            // The length is checked against the bytes left before the buffer is allocated, so a
            // length field larger than the message (say 4000000000 with 10 bytes left) fails
            // without allocating.
            if (!stream.Read(length) || length > stream.BitsUnread() / 8)
            {
                return std::nullopt;
            }
            std::string bytes(length, '\0');
            if (!stream.ReadBytes(bytes.data(), bytes.size()))
            {
                return std::nullopt;
            }
            return bytes;
        }

        std::string AnsiToUtf8(const std::string& ansi)
        {
            return String(ansi, Encoding::Ansi).ToString(Encoding::Utf8);
        }

        // The JSON text as the page gets it: parsed and written compact, or
        // null when it is not JSON.
        std::string JsonValue(const std::string& utf8)
        {
            // Parsing without exceptions yields a discarded value on bad input instead of
            // throwing.
            const nlohmann::json value = nlohmann::json::parse(utf8, nullptr, false);
            if (value.is_discarded())
            {
                return "null";
            }
            // The replace handler writes invalid UTF-8 sequences as U+FFFD instead of throwing
            // from dump.
            return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }

        // The shortest form that reads back as the same float; the numbers
        // without one are written as the script names them.
        std::string FloatLiteral(float value)
        {
            // fmt would write these as nan and inf, which the page's script does not read as
            // numbers.
            if (std::isnan(value))
            {
                return "NaN";
            }
            if (std::isinf(value))
            {
                return value > 0 ? "Infinity" : "-Infinity";
            }
            // For example 0.1f gives "0.1", not a long decimal expansion.
            return fmt::format("{}", value);
        }

        // One parameter, or nothing when the message ends inside it.
        std::optional<std::string> RenderOne(std::uint8_t tag, BitStream& stream)
        {
            switch (static_cast<Tag>(tag))
            {
            case Tag::Int: {
                // Read as unsigned, so -1 on the wire renders as 4294967295.
                std::uint32_t value = 0;
                if (!stream.Read(value))
                {
                    return std::nullopt;
                }
                return fmt::format("[\"int\",{}]", value);
            }
            case Tag::Float: {
                float value = 0;
                if (!stream.Read(value))
                {
                    return std::nullopt;
                }
                return fmt::format("[\"int\",{}]", FloatLiteral(value));
            }
            case Tag::True:
                return std::string("[\"bool\",true]");
            case Tag::False:
                return std::string("[\"bool\",false]");
            case Tag::Text: {
                const auto text = ReadSizedText(stream);
                if (!text)
                {
                    return std::nullopt;
                }
                return fmt::format("[\"string\",{}]", Quoted(AnsiToUtf8(*text)));
            }
            case Tag::Any: {
                const auto text = ReadSizedText(stream);
                if (!text)
                {
                    return std::nullopt;
                }
                return fmt::format("[\"any\",{}]", JsonValue(AnsiToUtf8(*text)));
            }
            default:
                return std::string("[]");
            }
        }

        void WriteText(BitStream& stream, const std::string& ansi)
        {
            stream.Write(static_cast<std::uint32_t>(ansi.size()));
            stream.WriteBytes(ansi.data(), ansi.size());
        }

        void WrongType(std::size_t index, std::string_view wanted, const bridge::Value& value)
        {
            LOG_ERROR("  [{}] js type is {}, but vtype is {}!", index, wanted, EngineTypeNumber(value.GetType()));
        }
    }

    std::string RenderParameters(BitStream& parameters)
    {
        std::string text;
        std::uint8_t tag = 0;
        // The loop ends normally when no tag byte is left; a cut-off parameter ends it early but
        // keeps what was rendered. Example: Int 5, True, then a Text whose length runs past the
        // end gives ["int",5],["bool",true].
        while (parameters.Read(tag))
        {
            const auto parameter = RenderOne(tag, parameters);
            if (!parameter)
            {
                break;
            }
            // Commas go only between items, so an empty stream gives an empty string and the page
            // call gets [].
            if (!text.empty())
            {
                text += ',';
            }
            text += *parameter;
        }
        return text;
    }

    std::string Quoted(std::string_view text)
    {
        // The debug format wraps the text in double quotes and escapes quotes, backslashes and
        // control characters, so a name cannot end the script literal early.
        return fmt::format("{:?}", text);
    }

    std::uint32_t EngineTypeNumber(bridge::Type type) noexcept
    {
        switch (type)
        {
        case bridge::Type::Null:
            return 1;
        case bridge::Type::Bool:
            return 2;
        case bridge::Type::Int:
            return 3;
        case bridge::Type::Double:
            return 4;
        case bridge::Type::String:
            return 5;
        case bridge::Type::List:
            return 8;
        }
        // Types not listed above give 0.
        return 0;
    }

    std::optional<BitStream> EncodePageParameters(const bridge::List& arguments)
    {
        BitStream stream;
        // Elements 0 and 1 come before the parameters; the interface's name is element 1.
        for (std::size_t i = 2; i < arguments.size(); ++i)
        {
            const bridge::Value& element = arguments[i];
            if (element.GetType() != bridge::Type::List)
            {
                LOG_ERROR("  [{}] vtype is not list!", i);
                return std::nullopt;
            }
            const bridge::List& pair = element.GetList();
            const std::string typeName = bridge::StringAt(pair, 0);
            const bridge::Value value = pair.size() > 1 ? pair[1] : bridge::Value();
            if (typeName == "int")
            {
                if (value.GetType() != bridge::Type::Int)
                {
                    WrongType(i, "int", value);
                    // A mistyped value is logged and skipped, and the remaining parameters still
                    // go out, so the server receives one fewer.
                    continue;
                }
                LOG_TRACE("  [{}] int: {}", i, value.GetInt());
                stream.Write(static_cast<std::uint8_t>(Tag::Int));
                stream.Write(value.GetInt());
            }
            else if (typeName == "float")
            {
                if (value.GetType() != bridge::Type::Double)
                {
                    WrongType(i, "float", value);
                    continue;
                }
                LOG_TRACE("  [{}] float: {}", i, value.GetDouble());
                stream.Write(static_cast<std::uint8_t>(Tag::Float));
                // The page's numbers are doubles; they narrow to the 32-bit float the tag carries.
                stream.Write(static_cast<float>(value.GetDouble()));
            }
            else if (typeName == "bool")
            {
                if (value.GetType() != bridge::Type::Bool)
                {
                    WrongType(i, "bool", value);
                    continue;
                }
                LOG_TRACE("  [{}] {}", i, value.GetBool() ? "true" : "false");
                // A bool has no payload: the tag alone, True or False, carries it.
                stream.Write(static_cast<std::uint8_t>(value.GetBool() ? Tag::True : Tag::False));
            }
            else if (typeName == "string")
            {
                if (value.GetType() != bridge::Type::String)
                {
                    WrongType(i, "string", value);
                    continue;
                }
                LOG_TRACE("  [{}] string: {:?}", i, value.GetString());
                stream.Write(static_cast<std::uint8_t>(Tag::Text));
                // UTF-8 from the page becomes ANSI and goes out as a 32-bit length followed by the
                // bytes, the layout ReadSizedText reads.
                WriteText(stream, String(value.GetString(), Encoding::Utf8).ToString(Encoding::Ansi));
            }
        }
        // With no parameters after the name the stream is empty but still returned.
        return stream;
    }
}
