/*
 * Plays a parsed scenario through the simulator once, in the constructor, inside a fresh temporary
 * folder that the object owns, and keeps the RunResult. The accessors then only read the result's
 * trace of JSON records or its game folder. Records filters the trace on its "type" field, and
 * Fields, LogTexts and the index lookups rely on the same field. ScenarioError parses a scenario
 * without running it.
 */
#include "Support/SimRun.h"

#include "Host/Sim/App/ClientGlue.h"
#include "Host/Sim/Scenario/Scenario.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

SimRun::SimRun(const nlohmann::json& scenario) : SimRun(scenario, host::sim::MakeClientGlue())
{
}

SimRun::SimRun(const nlohmann::json& scenario, const host::sim::ClientGlue& glue) : dir_(std::make_unique<TempDir>())
{
    host::sim::RunOptions options;
    options.runDir = dir_->Path();
    options.echoConsole = false;
    // ParseScenario runs before Run, so a bad scenario throws out of the constructor without a
    // run, and the already built dir_ removes its folder.
    result_ = host::sim::Run(host::sim::ParseScenario(scenario), options, glue);
}

SimRun::SimRun(const nlohmann::json& scenario, const std::string& runFolderName) : dir_(std::make_unique<TempDir>())
{
    host::sim::RunOptions options;
    // u8path reads the name as UTF-8, so non-ASCII names and sub-folder separators carry through
    // to the run folder.
    options.runDir = dir_->Path() / std::filesystem::u8path(runFolderName);
    options.echoConsole = false;
    result_ = host::sim::Run(host::sim::ParseScenario(scenario), options, host::sim::MakeClientGlue());
}

int SimRun::ExitCode() const
{
    return result_.exitCode.value_or(-1);
}

std::vector<nlohmann::json> SimRun::Records(const std::string& type) const
{
    std::vector<nlohmann::json> records;
    std::copy_if(result_.trace.begin(), result_.trace.end(), std::back_inserter(records),
                 [&](const nlohmann::json& record) { return record.value("type", "") == type; });
    return records;
}

std::vector<nlohmann::json> SimRun::Fields(const std::string& type, const std::string& field) const
{
    std::vector<nlohmann::json> values;
    for (const nlohmann::json& record : Records(type))
    {
        // A record missing the field gives a null, so the result stays aligned one for one with
        // Records(type).
        values.push_back(record.value(field, nlohmann::json()));
    }
    return values;
}

std::vector<std::string> SimRun::LogTexts() const
{
    std::vector<std::string> texts;
    for (const nlohmann::json& record : Records("log"))
    {
        texts.push_back(record.value("text", ""));
    }
    return texts;
}

bool SimRun::HasLog(const std::string& text) const
{
    return IndexOfLog(text) >= 0;
}

int SimRun::IndexOfLog(const std::string& text) const
{
    // The index is into the whole trace, not into the log records alone, so it can be compared
    // with IndexOfFirst to check the order of records of different types.
    for (std::size_t i = 0; i < result_.trace.size(); ++i)
    {
        const nlohmann::json& record = result_.trace[i];
        if (record.value("type", "") == "log" && record.value("text", "") == text)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int SimRun::IndexOfFirst(const std::string& type) const
{
    for (std::size_t i = 0; i < result_.trace.size(); ++i)
    {
        if (result_.trace[i].value("type", "") == type)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string SimRun::ReadGameFile(const std::string& relativePath) const
{
    // A file that cannot be opened reads as an empty string rather than an error.
    std::ifstream in(result_.gameDir / relativePath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<std::string> ScenarioError(const nlohmann::json& scenario)
{
    try
    {
        host::sim::ParseScenario(scenario);
        return std::nullopt;
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }
}
