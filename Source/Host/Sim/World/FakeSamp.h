#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/PerBuild.h"
#include "Host/Public/SampDescriptors.h"

#include <optional>
#include <string>

// The simulated samp.dll: an image with a real PE header whose entry-point
// field names the build, its globals and objects at the build's offsets, and
// the functions the client calls or hooks. Everything is placed through the
// same descriptors the client reads with.
namespace host::sim
{
    class FakeSamp
    {
    public:
        static FakeSamp& Instance();

        // Maps the image for the named build ("0.3.7" or "0.3.7-R3-1") and
        // returns its base; 0 for a name that is no known build.
        GameAddress Load(const std::string& buildName, std::uint32_t ntHeadersOffset = 0x80);

        bool IsLoaded() const noexcept
        {
            return base_ != 0;
        }
        GameAddress Base() const noexcept
        {
            return base_;
        }
        int BuildIndex() const noexcept
        {
            return build_;
        }
        samp::Module Module() const noexcept
        {
            return samp::Module{base_, build_};
        }

        // SA:MP creates (or drops) its net game object. The first time, the
        // net game creates its RakClientInterface and its pools, and once it
        // is published SA:MP sends its join request.
        void SetNetGame(bool exists);

        // A SA:MP dialog is shown.
        void SetDialogOpen(bool open);

    private:
        void WritePeHeader(GameAddress entryPoint, std::uint32_t ntHeadersOffset);
        void DefineFunctions();
        void CreateObjects();
        void ReadCommandLine();
        void CreateNetGame();
        void SendJoinRequest();

        GameAddress base_ = 0;
        int build_ = -1;
        GameAddress netGameObject_ = 0;
        GameAddress dialogObject_ = 0;
        // The nickname from the command line (ANSI).
        std::string nickname_ = "Player";
    };
}
