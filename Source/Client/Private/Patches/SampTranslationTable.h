#pragma once

#include "Host/Public/SampMessageSites.h"

#include <span>
#include <string_view>

// SA:MP's own chat and status messages in Russian: for each message, the
// places in samp.dll that refer to it and the text that replaces it there.
namespace samp_translation
{
    struct TranslationRow
    {
        const samp::message_sites::MessageSites& sites;
        // Every text but the vehicle label starts with a blank, as SA:MP's
        // own messages do. The placeholders are SA:MP's, in its order.
        std::u32string_view text;
    };

    // The rows in the order they are applied.
    std::span<const TranslationRow> Rows();
}
