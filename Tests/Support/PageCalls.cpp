/*
 * Builds and undoes the SafeEval wrapper around main-page calls: InPage escapes quotes and
 * backslashes and wraps the call, and MainPageCalls strips the wrapper from a run's js records and
 * reverses the escaping.
 */
#include "Support/PageCalls.h"

nlohmann::json WaitForMainPage()
{
    return {{"wait_event", {{"browser", kMainPage}, {"event", "ui:ready"}, {"timeout_ms", 30000}}}};
}

std::string InPage(const std::string& call)
{
    std::string escaped;
    for (const char c : call)
    {
        if (c == '"' || c == '\\')
        {
            escaped += '\\';
        }
        escaped += c;
    }
    return "SafeEval(\"" + escaped + "\")";
}

std::vector<std::string> MainPageCalls(const SimRun& run)
{
    static const std::string kOpen = "SafeEval(\"";
    static const std::string kClose = "\")";
    std::vector<std::string> calls;
    for (const nlohmann::json& record : run.Records("js"))
    {
        const std::string code = record["code"];
        // Skips records for other browsers, and code that does not start with the opening or is
        // too short to hold both ends. rfind at position 0 tests for a prefix, and only the
        // closing's length is cut, not its text.
        if (record["browser"] != kMainPage || code.rfind(kOpen, 0) != 0 || code.size() < kOpen.size() + kClose.size())
        {
            continue;
        }
        // The calls are ASCII: only quotes and backslashes were escaped.
        const std::string inner = code.substr(kOpen.size(), code.size() - kOpen.size() - kClose.size());
        std::string call;
        for (std::size_t i = 0; i < inner.size(); ++i)
        {
            if (inner[i] == '\\' && i + 1 < inner.size())
            {
                ++i;
            }
            call += inner[i];
        }
        calls.push_back(call);
    }
    return calls;
}
