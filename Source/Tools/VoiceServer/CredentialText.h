#pragma once

#include "Tools/VoiceServer/VoiceServer.h"

#include <optional>
#include <string_view>

namespace voice::reference
{
    // Credentials from their texts, strictly: exactly 64 and 32 hexadecimal
    // digits (either case). Nothing for anything else, so that a mistyped
    // credential is reported rather than read as zeros.
    std::optional<Credentials> ParseCredentialTexts(std::string_view key, std::string_view token) noexcept;

    // The texts of IssueSessionTexts.
    CredentialTexts FormatCredentials(const Credentials& credentials);
}
