/*
 * Covers both directions of the server interface. RenderParameters turns a server's tagged
 * parameter stream into the comma-joined [type, value] pairs that the page reads.
 * EncodePageParameters turns a page event list back into a tagged BitStream. The Parameters helper
 * writes the server side one tag byte at a time, so each case states exactly which bytes the
 * renderer sees. Encoded events are checked both by their bytes and by the per-parameter log lines
 * that the encoder writes, and those log lines also carry its errors.
 */
#include "Client/Private/UI/ServerInterfaceParameters.h"

#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
    using server_interface::EncodePageParameters;
    using server_interface::RenderParameters;

    // A parameter list as the server writes it.
    class Parameters
    {
    public:
        // Tag 0 followed by a 32-bit value renders as an "int" pair, and the value is printed as
        // unsigned, so -1 comes out as 4294967295.
        Parameters& Int(std::int32_t value)
        {
            stream_.Write<std::uint8_t>(0);
            stream_.Write(value);
            return *this;
        }
        // Tag 1 carries a float but still renders under the name "int", printed so that 100.0f
        // comes out as 100 and 0.1f as 0.1.
        Parameters& Float(float value)
        {
            stream_.Write<std::uint8_t>(1);
            stream_.Write(value);
            return *this;
        }
        // Writes a tag byte with no payload. It is used for tags 2 and 3 (true and false), for
        // unknown tags, and for a value tag whose payload never follows.
        Parameters& Tag(std::uint8_t tag)
        {
            stream_.Write(tag);
            return *this;
        }
        // Writes a tag, a 32-bit length and then the bytes. The length may differ from the number
        // of bytes actually written, which lets a case claim more data than the stream holds.
        Parameters& Sized(std::uint8_t tag, const std::string& bytes, std::uint32_t length)
        {
            stream_.Write(tag);
            stream_.Write(length);
            stream_.WriteBytes(bytes.data(), bytes.size());
            return *this;
        }
        Parameters& Sized(std::uint8_t tag, const std::string& bytes)
        {
            return Sized(tag, bytes, static_cast<std::uint32_t>(bytes.size()));
        }
        std::string Render()
        {
            return RenderParameters(stream_);
        }

    private:
        BitStream stream_;
    };

    TEST(ServerInterfaceParametersTest, EachTagIsWrittenAsThePageReadsIt)
    {
        // The pairs are joined by commas with no outer brackets; tag 4 is a sized string and tag 2
        // renders as true.
        EXPECT_EQ(Parameters().Int(5).Sized(4, "abc").Tag(2).Render(), R"(["int",5],["string","abc"],["bool",true])");
        EXPECT_EQ(Parameters().Int(-1).Render(), R"(["int",4294967295])");
        // Tag 3 renders as false.
        EXPECT_EQ(Parameters().Float(2.5f).Float(100.0f).Tag(3).Render(), R"(["int",2.5],["int",100],["bool",false])");
        EXPECT_EQ(Parameters().Float(0.1f).Render(), R"(["int",0.1])");
        // Texts come in the ANSI code page; quotes and control characters are
        // escaped so that the text stays one literal.
        EXPECT_EQ(Parameters().Sized(4, "\xCC\xE0\xE3\xE0\xE7\xE8\xED").Render(), R"(["string","Магазин"])");
        // A quote, a backslash and a newline come back escaped in JSON form.
        EXPECT_EQ(Parameters().Sized(4, "a\"b\\c\n").Render(), R"(["string","a\"b\\c\n"])");
        // An unknown tag reads nothing more: the next byte is the next tag.
        EXPECT_EQ(Parameters().Tag(9).Int(7).Render(), R"([],["int",7])");
        // An empty stream renders as an empty string, not as an empty list.
        EXPECT_EQ(Parameters().Render(), "");
    }

    // Tag 5 carries text that is parsed as JSON and written back compactly with its whitespace
    // dropped; text that fails to parse, including empty or unterminated text, renders as null.
    TEST(ServerInterfaceParametersTest, AnyIsParsedAndWrittenBackAsJsonOnly)
    {
        struct Case
        {
            std::string text;
            std::string rendered;
        };
        const std::vector<Case> cases = {
            {R"({ "a" : [1, 2.5, "x"] })", R"(["any",{"a":[1,2.5,"x"]}])"},
            {"\"\xCF\xF0\xE8\xE2\xE5\xF2\"", R"(["any","Привет"])"},
            {"42", R"(["any",42])"},
            // What is not JSON never reaches the page as script.
            {"1]);alert(1);([", R"(["any",null])"},
            {"", R"(["any",null])"},
            {"{\"a\":1", R"(["any",null])"},
        };
        for (const Case& c : cases)
        {
            // The text is printed on failure so that the failing case can be identified.
            EXPECT_EQ(Parameters().Sized(5, c.text).Render(), c.rendered) << c.text;
        }
    }

    TEST(ServerInterfaceParametersTest, AParameterCutOffByTheEndEndsTheList)
    {
        // Tag 0 with none of its four bytes after it ends the list, and the bool before it still
        // renders.
        EXPECT_EQ(Parameters().Tag(2).Tag(0).Render(), R"(["bool",true])");
        // A string that claims 3 bytes but has only 2 behind it ends the list in the same way.
        EXPECT_EQ(Parameters().Tag(2).Sized(4, "ab", 3).Render(), R"(["bool",true])");
        // A length of 0xFFFFFFFF with a single byte behind it ends the list at its first
        // parameter, so nothing at all is rendered.
        EXPECT_EQ(Parameters().Sized(5, "1", 0xFFFFFFFF).Render(), "");
    }

    // Builds the two-element [type name, value] list that the page uses for each event parameter.
    bridge::Value Pair(const char* type, bridge::Value value)
    {
        return bridge::Value::MakeList({bridge::Value::String(type), std::move(value)});
    }

    // Reads from a local copy because the parameter is const. The byte count is BitsUnread() / 8,
    // so a trailing partial byte is left out.
    std::vector<std::uint8_t> Bytes(const BitStream& stream)
    {
        BitStream copy = stream;
        // The vector is sized before reading because ReadBytes fills a buffer that already exists.
        std::vector<std::uint8_t> bytes(copy.BitsUnread() / 8);
        copy.ReadBytes(bytes.data(), bytes.size());
        return bytes;
    }

    // The first two elements of the event, the method and the event name, add no bytes. The "[n]"
    // in each log line is the element's index in the whole list, so the first parameter logs as
    // [2].
    TEST(ServerInterfaceParametersTest, PageEventsBecomeTaggedParameters)
    {
        const LogCapture log;
        const bridge::List event = {
            bridge::Value::String("srvint:sendEvent"),
            bridge::Value::String("buy"),
            Pair("int", bridge::Value::Int(3)),
            Pair("float", bridge::Value::Double(2.5)),
            Pair("bool", bridge::Value::Bool(false)),
            Pair("string", bridge::Value::String("Хлеб")),
        };
        // The parameters are encoded in list order, each led by the same tag values that
        // RenderParameters reads.
        const auto stream = EncodePageParameters(event);
        ASSERT_TRUE(stream.has_value());
        const std::vector<std::uint8_t> expected = {0, 3, 0, 0, 0, 1, 0x00, 0x00, 0x20, 0x40, 3,
                                                    4, 4, 0, 0, 0, 0xD5, 0xEB, 0xE5, 0xE1};
        EXPECT_EQ(Bytes(*stream), expected);
        // A bool logs only its value, with no type name, unlike the other kinds.
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"  [2] int: 3", "  [3] float: 2.5", "  [4] false",
                                                            R"(  [5] string: "Хлеб")"}));
    }

    TEST(ServerInterfaceParametersTest, AnElementThatIsNoListDropsTheEvent)
    {
        const LogCapture log;
        const bridge::List event = {bridge::Value::String("srvint:sendEvent"), bridge::Value::String("buy"),
                                    Pair("int", bridge::Value::Int(1)), bridge::Value::Int(3)};
        // A single element that is not a list drops the whole event: nothing is returned, and the
        // error names that element's index, 3.
        EXPECT_FALSE(EncodePageParameters(event).has_value());
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_EQ(log.Lines().back().level, LogLevel::Error);
        EXPECT_EQ(log.Lines().back().message, "  [3] vtype is not list!");
    }

    // Typed elements whose value does not match their type name are logged as errors and skipped,
    // and an empty list and an unknown type name are skipped without any error. Only the final
    // true bool survives, as the single tag byte 2.
    TEST(ServerInterfaceParametersTest, ValuesOfTheWrongTypeAreSkippedAndTheRestIsSent)
    {
        const LogCapture log;
        const bridge::List event = {
            bridge::Value::String("srvint:sendEvent"),
            bridge::Value::String("buy"),
            Pair("float", bridge::Value::Int(3)),       // a whole number arrives as an int
            Pair("int", bridge::Value::String("3")),
            Pair("bool", bridge::Value::Int(1)),
            Pair("string", bridge::Value()),
            Pair("date", bridge::Value::Int(1)),        // unknown type names go silently
            bridge::Value::MakeList({}),
            Pair("bool", bridge::Value::Bool(true)),
        };
        const auto stream = EncodePageParameters(event);
        ASSERT_TRUE(stream.has_value());
        EXPECT_EQ(Bytes(*stream), (std::vector<std::uint8_t>{2}));
        std::vector<std::string> errors;
        for (const CapturedLine& line : log.Lines())
        {
            if (line.level == LogLevel::Error)
            {
                errors.push_back(line.message);
            }
        }
        // As the cases above show, an int value reports vtype 3, a string reports 5 and a
        // default-constructed value reports 1; the float case fails because a whole number arrives
        // as an int.
        EXPECT_EQ(errors, (std::vector<std::string>{"  [2] js type is float, but vtype is 3!",
                                                    "  [3] js type is int, but vtype is 5!",
                                                    "  [4] js type is bool, but vtype is 3!",
                                                    "  [5] js type is string, but vtype is 1!"}));
    }
}
