#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/PerBuild.h"

#include <cstdint>
#include <vector>

// SA:MP's name-tag drawing in the simulated samp.dll: the loop over the
// players, with the instruction where EDI holds the player's id and the call
// site, real x86 bytes in the image, that draws the tag's text.
namespace host::sim
{
    class FakeNametags
    {
    public:
        static FakeNametags& Instance();

        // Lays out the text call site and places the text drawing function.
        void Define(const samp::Module& module);

        // SA:MP draws the tags of these remote players, in this order.
        void Draw(const std::vector<std::uint16_t>& ids) const;

    private:
        samp::Module module_;
        GameAddress font_ = 0;
    };
}
