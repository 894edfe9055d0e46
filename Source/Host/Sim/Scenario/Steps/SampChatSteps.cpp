// Steps of SA:MP's chat window: its mode, whether SA:MP has one, and the
// server's and SA:MP's own messages in it.
#include "Host/Public/CodePage.h"
#include "Host/Sim/Scenario/Steps/StepRow.h"
#include "Host/Sim/Scenario/Steps/StepValues.h"
#include "Host/Sim/World/FakeSampChat.h"
#include "Host/Sim/World/FakeSampMessages.h"
#include "Host/Sim/World/SampMessageFormat.h"
#include "Host/Sim/World/WideText.h"

#include <fmt/format.h>

#include <vector>

namespace host::sim
{
    namespace
    {
        std::int32_t ChatMode(const nlohmann::json& value, std::string_view step)
        {
            // Whole accepts 0, 1 or 2 inclusive, so the narrowing cast cannot overflow.
            return static_cast<std::int32_t>(step_values::Whole(value, 0, 2, step, "0, 1 or 2"));
        }

        void RunChatMode(const std::int32_t& mode, const StepContext&)
        {
            // Neither this runner nor RunChatWindow records to the trace itself; they only change
            // FakeSampChat's state.
            FakeSampChat::Instance().SetMode(mode);
        }

        void RunChatWindow(const bool& exists, const StepContext&)
        {
            FakeSampChat::Instance().SetWindowExists(exists);
        }

        // The checked argument of "server_chat", passed to FakeSampChat as it is.
        struct ServerChat
        {
            // In the ANSI code page, as the server's message arrives.
            std::string ansiText;
            // Passed through unchanged; no byte order or alpha is applied here.
            std::uint32_t colour = 0;
        };

        ServerChat CheckServerChat(const nlohmann::json& value, std::string_view step)
        {
            // Both fields are required and no others are allowed, so a message without "colour"
            // fails.
            const nlohmann::json& message = step_values::Fields(value, {"text", "colour"}, step);
            step_values::OnlyFields(message, {"text", "colour"}, step);
            // Checked explicitly because get<std::string> on a non-string throws the JSON
            // library's type error, and this turns that into a StepValueError that names the step.
            if (!message["text"].is_string())
            {
                throw StepValueError(fmt::format(R"({:?} field "text" must be a text)", step));
            }
            // The UTF-8 text from the scenario is converted to UTF-16 and then to the ANSI code
            // page when the step is checked, so the run passes only ANSI bytes.
            return {codepage::WideToAnsi(ToUtf16(message["text"].get<std::string>())),
                    step_values::Number32(message, "colour", step)};
        }

        void RunServerChat(const ServerChat& message, const StepContext&)
        {
            FakeSampChat::Instance().AddServerMessage(message.ansiText, message.colour);
        }

        // The checked argument of "samp_message", passed to FakeSampMessages::Print.
        struct SampMessage
        {
            // Read with Number32; per the row's help, an offset into samp.dll of one of the
            // message sites.
            std::uint32_t site = 0;
            // Texts already in the ANSI code page, as SA:MP formats them.
            std::vector<samp_message_format::Argument> arguments;
        };

        SampMessage CheckSampMessage(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& message = step_values::Fields(value, {"site"}, step);
            // "site" is required and "args" is optional; a missing "args" leaves the argument list
            // empty, so the text prints with no placeholders filled.
            step_values::OnlyFields(message, {"site", "args"}, step);
            SampMessage checked{step_values::Number32(message, "site", step), {}};
            if (!message.contains("args"))
            {
                return checked;
            }
            if (!message["args"].is_array())
            {
                throw StepValueError(fmt::format(R"({:?} field "args" must be a list)", step));
            }
            // Arguments keep their list order, which is the order the printf placeholders are
            // filled in. For example, [1, 2.5, "x"] gives an int64 1, a double 2.5 and the ANSI
            // text "x".
            for (const nlohmann::json& argument : message["args"])
            {
                if (argument.is_string())
                {
                    checked.arguments.emplace_back(codepage::WideToAnsi(ToUtf16(argument.get<std::string>())));
                }
                else if (argument.is_number_integer())
                {
                    checked.arguments.emplace_back(argument.get<std::int64_t>());
                }
                else if (argument.is_number())
                {
                    checked.arguments.emplace_back(argument.get<double>());
                }
                else
                {
                    // Booleans, null, lists and objects all end here, and the first bad element
                    // fails the whole step.
                    throw StepValueError(fmt::format(R"({:?} field "args" holds texts and numbers only)", step));
                }
            }
            return checked;
        }

        void RunSampMessage(const SampMessage& message, const StepContext&)
        {
            FakeSampMessages::Instance().Print(message.site, message.arguments);
        }
    }

    std::vector<StepRow> SampChatStepRows()
    {
        // "server_chat" and "samp_message" are both listed with the "samp_chat_entry" trace type,
        // since both end in an entry added to the chat window.
        return {
            MakeStepRow("chat_mode", &ChatMode, &RunChatMode,
                        {{"0|1|2"},
                         "the mode of SA:MP's chat window (+ 0x8): 0 off, 1 light, 2 full (the default); needs "
                         "samp.dll",
                         {"chat_mode"}}),
            MakeStepRow("samp_chat_window", &step_values::Flag, &RunChatWindow,
                        {{"true|false"},
                         "`pChatWindow` points at SA:MP's chat window (as it does from the load of samp.dll), or is "
                         "null; needs samp.dll",
                         {"samp_chat_window"}}),
            MakeStepRow("server_chat", &CheckServerChat, &RunServerChat,
                        {{R"({"text": "...", "colour": C})"},
                         "the server sends a chat message: SA:MP adds it to its chat window through the add-entry "
                         "function's address, as type 8 with the text in the ANSI code page, no prefix, the colour C "
                         "as given and prefix colour 0 (nothing without a chat window); needs samp.dll",
                         {"samp_chat_entry"}}),
            MakeStepRow("samp_message", &CheckSampMessage, &RunSampMessage,
                        {{R"({"site": OFFSET, "args": [...]})"},
                         "SA:MP prints one of its own messages: it reads the text's address from the 32-bit site at "
                         "samp.dll + OFFSET (one of the build's message sites), fills the text's printf placeholders "
                         "with `args` (numbers, and texts converted to the ANSI code page; default none) and adds "
                         "it to its chat window through the add-entry function's address, as type 8 with no "
                         "prefix, colour 0xFF88AA62 and prefix colour 0 (nothing without a chat window); needs "
                         "samp.dll",
                         {"samp_chat_entry"}}),
        };
    }
}
