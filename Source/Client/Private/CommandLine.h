#pragma once

#include "Host/Public/SystemFunction.h"
#include "Shared/Public/FunctionHook.h"
#include "Shared/Public/Singleton.h"

#include <string>

// The game process's command line: the connection data, the developer
// switches, and the SA:MP-style command line that samp.dll reads through
// GetCommandLineA.
class CommandLine
{
    friend class Singleton<CommandLine>;

public:
    struct ConnectInfo
    {
        std::u16string nickname;
        std::u16string host;
        std::u16string port;
        std::u16string password;
    };

    // Positions of the three separators; kNotFound when missing.
    struct Separators
    {
        std::uint32_t ipBegin;
        std::uint32_t portBegin;
        std::uint32_t pwBegin;
    };
    static constexpr std::uint32_t kNotFound = 4294967295u;

    // Splits nickname@host@port@password; nothing when a separator is missing.
    static std::optional<ConnectInfo> ParseConnectInfo(std::u16string_view argument, Separators& separators);

    // "-c -n <nickname> -h <host> -p <port>[ -z <password>]" in the ANSI code page.
    static std::string BuildSampCommandLine(const ConnectInfo& info);

    bool IsDebug() const noexcept { return debug_; }
    bool IsLocalhostUI() const noexcept { return localhostUI_; }
    bool IsDebuggerWait() const noexcept { return debuggerWait_; }
    bool IsModelInfoWatcher() const noexcept { return modelInfoWatcher_; }
    bool KeepsOriginalUserFilesDirectory() const noexcept { return originalUserFilesDirectory_; }
    const ConnectInfo& Connection() const noexcept { return connectInfo_; }
    const std::string& SampCommandLine() const noexcept { return sampCommandLine_; }

private:
    using GetCommandLineASignature = winapi::GetCommandLineA;

    CommandLine() = default;
    void Initialize();
    void Terminate() {}

    bool debug_ = false;
    bool localhostUI_ = false;
    bool debuggerWait_ = false;
    bool modelInfoWatcher_ = false;
    bool originalUserFilesDirectory_ = false;
    ConnectInfo connectInfo_;
    std::string sampCommandLine_;
    GameAddress sampCommandLineText_ = 0;
    FunctionHook<GetCommandLineASignature> getCommandLineHook_;
};
