#pragma once

#include "Host/Sim/Scenario/Runner.h"
#include "Support/TempDir.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One life of the simulated process with the system in it, played from a
// scenario in a temporary run folder.
class SimRun
{
public:
    explicit SimRun(const nlohmann::json& scenario);
    // The same with other hand-overs between the simulated process and the
    // system, for a test that stands in for a part of the system.
    SimRun(const nlohmann::json& scenario, const host::sim::ClientGlue& glue);
    // The same in a run folder of that name (UTF-8, folders allowed) inside
    // the temporary folder.
    SimRun(const nlohmann::json& scenario, const std::string& runFolderName);

    const host::sim::RunResult& Result() const noexcept
    {
        return result_;
    }

    // The exit code, or -1 when the process died otherwise.
    int ExitCode() const;

    std::vector<nlohmann::json> Records(const std::string& type) const;
    // The field `field` of each record of that type, in order.
    std::vector<nlohmann::json> Fields(const std::string& type, const std::string& field) const;
    std::vector<std::string> LogTexts() const;
    bool HasLog(const std::string& text) const;
    // Index of the first trace record that is this log line, or -1.
    int IndexOfLog(const std::string& text) const;
    int IndexOfFirst(const std::string& type) const;

    std::string ReadGameFile(const std::string& relativePath) const;

private:
    std::unique_ptr<TempDir> dir_;
    host::sim::RunResult result_;
};

// What the scenario reader says is wrong with a document ("bad scenario: ..."),
// or nothing when it accepts it.
std::optional<std::string> ScenarioError(const nlohmann::json& scenario);
