#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/PerBuild.h"
#include "Host/Public/SampMessageSites.h"
#include "Host/Sim/World/SampMessageFormat.h"

#include <cstdint>
#include <span>
#include <string>

// SA:MP's own chat and status messages in the simulated samp.dll: the
// English texts in the image's read-only data, and at every site of each
// message (samp::message_sites) a 32-bit field holding the message's address,
// through which SA:MP finds the text when it prints the message. Also the
// function whose object the message translation hooks
// (samp::functions::kTranslatedObject).
namespace host::sim
{
    class FakeSampMessages
    {
    public:
        static FakeSampMessages& Instance();

        // Lays out the texts and the sites of the build, and places the
        // function.
        void Define(const samp::Module& module);

        // The ANSI text the first site of `message` in this build refers to now.
        std::string Text(const samp::message_sites::MessageSites& message) const;

        // SA:MP prints the message whose site is at samp.dll + `site`: the text
        // the site refers to now, filled with `arguments` the way SA:MP's
        // C runtime does, as one of its own chat entries. Throws when no
        // message of the build has a site there, or the arguments do not fit
        // the text's placeholders.
        void Print(std::uint32_t site, std::span<const samp_message_format::Argument> arguments) const;

    private:
        std::string TextAtSite(std::uint32_t site) const;

        samp::Module module_;
    };
}
