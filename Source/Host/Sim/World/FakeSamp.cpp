/*
 * Builds the simulated samp.dll inside the game's address space and drives SA:MP's own start-up
 * steps. Load maps the image once for a named build and writes a minimal PE header. It then lays
 * out patch sites, has each simulated SA:MP subsystem define its functions for the resulting
 * module, creates the dialog object and reads the nickname from the command line. Later Load calls
 * return the same base. SetNetGame then publishes or clears the net game global; only on the first
 * publication does it create the net game with its RakClient and player pool, sending the join
 * request after it is published.
 */
#include "Host/Sim/World/FakeSamp.h"

#include "Host/Public/CodePage.h"
#include "Host/Public/Memory.h"
#include "Host/Public/PeImage.h"
#include "Host/Public/SystemFunction.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/FakeNametags.h"
#include "Host/Sim/World/FakePatchSites.h"
#include "Host/Sim/World/FakePlayerPool.h"
#include "Host/Sim/World/FakeRakClient.h"
#include "Host/Sim/World/FakeSampChat.h"
#include "Host/Sim/World/FakeSampConfig.h"
#include "Host/Sim/World/FakeSampGame.h"
#include "Host/Sim/World/FakeSampInput.h"
#include "Host/Sim/World/FakeSampMessages.h"
#include "Host/Sim/World/GameMemory.h"
#include "Host/Sim/World/Process.h"
#include "Host/Sim/World/SampMessages.h"
#include "Host/Sim/World/WideText.h"

#include <array>
#include <optional>
#include <sstream>
#include <string_view>

namespace host::sim
{
    namespace
    {
        // The only NT-headers offset at which WritePeHeader writes the NT headers.
        constexpr std::uint32_t kNtHeadersOffset = 0x80;
        constexpr std::uint32_t kNetGameObjectSize = 0x1000;
        constexpr std::uint16_t kDllCharacteristics = 0x2102; // executable, 32-bit, DLL

        // What each build calls itself in its join request.
        constexpr std::array<std::string_view, samp::kBuilds.size()> kClientVersions = {"0.3.7", "0.3.7-R3"};
        // The rest of the join request: SA:MP's answer to the server's
        // challenge, the key it derives from the game's files (40 hex digits)
        // and the 32 bits it sends last.
        constexpr std::uint32_t kChallengeResponse = 0x5F3A91C4;
        constexpr std::string_view kJoinKey = "3A9F04D1C8B2E67F5D10A4B39E8C72F16D5B0A93";
        // Together with the challenge response and key, these values are copied verbatim into
        // every join request.
        constexpr std::uint32_t kJoinTail = 0x1234ABCD;

        // The value after "-n" on SA:MP's command line, if any.
        std::optional<std::string> NicknameArgument(const std::string& commandLine)
        {
            std::istringstream words(commandLine);
            std::string word;
            while (words >> word)
            {
                if (word == "-n" && words >> word)
                {
                    return word;
                }
            }
            return std::nullopt;
        }
    }

    FakeSamp& FakeSamp::Instance()
    {
        static FakeSamp samp;
        return samp;
    }

    GameAddress FakeSamp::Load(const std::string& buildName, std::uint32_t ntHeadersOffset)
    {
        // Once loaded, any later call returns the first base, whatever build name it passes.
        if (base_ != 0)
        {
            return base_;
        }
        // An unknown build name maps nothing and returns 0, leaving the process without samp.dll.
        for (const samp::Build& build : samp::kBuilds)
        {
            if (build.name == buildName)
            {
                MapModuleImage(kSampImageBase, kSampImageSize, kSampCodeEnd - kSampImageBase);
                // base_ and build_ must be set before the steps below, which all resolve addresses
                // through Module().
                base_ = kSampImageBase;
                build_ = build.index;
                WritePeHeader(build.entryPoint, ntHeadersOffset);
                LayOutSampPatchSites(Module());
                DefineFunctions();
                CreateObjects();
                // Read last; the nickname it stores is only used later, by SendJoinRequest.
                ReadCommandLine();
                return base_;
            }
        }
        return 0;
    }

    void FakeSamp::WritePeHeader(GameAddress entryPoint, std::uint32_t ntHeadersOffset)
    {
        // Just the fields a loader and a reader of the entry point look at.
        SetPageProtection(base_, memory::kPageSize, memory::kReadWrite);
        // The header page is made writable just for these writes and set read-only again at the
        // end.
        pe::DosHeader dos{};
        dos.magic = pe::kDosMagic;
        // A damaged image may point its NT headers anywhere.
        dos.ntHeadersOffset = ntHeadersOffset;
        memory::Write(base_, dos);
        // At any other offset no NT headers are written, so a reader following the DOS header's
        // pointer finds none.
        if (ntHeadersOffset == kNtHeadersOffset)
        {
            pe::NtHeaders32 nt{};
            nt.signature = pe::kNtSignature;
            nt.file.machine = pe::kMachineI386;
            nt.file.sizeOfOptionalHeader = sizeof(pe::OptionalHeader32);
            nt.file.characteristics = kDllCharacteristics;
            nt.optional.magic = pe::kOptionalHeader32Magic;
            nt.optional.addressOfEntryPoint = entryPoint;
            nt.optional.imageBase = base_;
            nt.optional.sizeOfImage = kSampImageSize;
            memory::Write(base_ + ntHeadersOffset, nt);
        }
        SetPageProtection(base_, memory::kPageSize, memory::kReadOnly);
    }

    void FakeSamp::DefineFunctions()
    {
        // Every subsystem places its functions and objects against the same module; the
        // configuration one also takes the scenario's SA:MP configuration.
        const samp::Module module = Module();
        FakeRakClient::Instance().Define(module);
        FakePlayerPool::Instance().Define(module);
        FakeNametags::Instance().Define(module);
        FakeSampConfig::Instance().Define(module, Process::Current().Config().sampConfig);
        FakeSampInput::Instance().Define(module);
        FakeSampChat::Instance().Define(module);
        FakeSampMessages::Instance().Define(module);
        FakeSampGame::Instance().Define(module);
    }

    void FakeSamp::ReadCommandLine()
    {
        // SA:MP takes its server, port, nickname and password from the
        // process's ANSI command line.
        const auto getCommandLine = winapi::kGetCommandLineA.Resolve();
        // Without GetCommandLineA nothing is traced and the nickname stays "Player".
        if (!getCommandLine)
        {
            return;
        }
        const std::string ansi = memory::ReadText(getCommandLine->Call());
        trace::Record({{"type", "samp_command_line"}, {"text", ToUtf8(codepage::AnsiToWide(ansi))}});
        // With no "-n" value the current nickname is kept.
        nickname_ = NicknameArgument(ansi).value_or(nickname_);
    }

    void FakeSamp::CreateObjects()
    {
        // One page serves as the dialog object; the dialog global points at it from here on.
        dialogObject_ = memory::Allocate(memory::kPageSize, memory::kReadWrite);
        samp::globals::kDialog.Resolve(Module()).Write(dialogObject_);
    }

    void FakeSamp::SetDialogOpen(bool open)
    {
        // The active member is written as 1 or 0 in that object.
        samp::members::kDialogActive.Resolve(Module()).Write(dialogObject_, open ? 1 : 0);
        trace::Record({{"type", "samp_dialog_open"}, {"open", open}});
    }

    void FakeSamp::SetNetGame(bool exists)
    {
        // Checked first because Module() would otherwise resolve against a zero base.
        if (base_ == 0)
        {
            throw std::runtime_error("samp.dll is not loaded in the simulated process");
        }
        // Creation happens only on the first publication, so dropping and setting the net game
        // again reuses the object and sends no second join request.
        const bool created = exists && netGameObject_ == 0;
        if (created)
        {
            CreateNetGame();
        }
        samp::globals::kNetGame.Resolve(Module()).Write(exists ? netGameObject_ : 0);
        trace::Record({{"type", "net_game"}, {"exists", exists}});
        if (created)
        {
            // The join request goes out only after the global and the trace record, so it follows
            // the net game becoming visible.
            SendJoinRequest();
        }
    }

    void FakeSamp::CreateNetGame()
    {
        // The RakClient's address is stored in the net game's member, and the player pool is
        // created on the same object.
        netGameObject_ = AllocateObject(kNetGameObjectSize);
        const samp::Module module = Module();
        samp::members::kNetGameRakClient.Resolve(module).Write(netGameObject_, FakeRakClient::Instance().Create());
        FakePlayerPool::Instance().Create(netGameObject_);
    }

    void FakeSamp::SendJoinRequest()
    {
        samp_messages::JoinRequest join;
        join.name = nickname_;
        join.challengeResponse = kChallengeResponse;
        join.key = kJoinKey;
        // build_ indexes the version names, so build 0 sends "0.3.7".
        join.clientVersion = kClientVersions[static_cast<std::size_t>(build_)];
        join.tail = kJoinTail;
        FakeRakClient::Instance().SendRpc(samp_messages::kRpcClientJoin, samp_messages::WriteJoinRequest(join));
    }
}
