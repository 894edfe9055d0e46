/*
 * Converts Credentials to and from their hexadecimal texts. The texts are checked here, and the
 * digit work is left to DecodeCredential and EncodeCredential.
 */
#include "Tools/VoiceServer/CredentialText.h"

#include <algorithm>
#include <cctype>

namespace voice::reference
{
    namespace
    {
        template <std::size_t N>
        bool Decode(std::string_view text, std::array<std::uint8_t, N>& bytes) noexcept
        {
            // Needs exactly two characters per byte, each a hex digit. The cast to unsigned char
            // keeps isxdigit defined for bytes above 127.
            if (text.size() != 2 * N ||
                !std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            {
                return false;
            }
            const std::span<const std::uint8_t, 2 * N> digits(reinterpret_cast<const std::uint8_t*>(text.data()), 2 * N);
            bytes = DecodeCredential<N>(digits);
            return true;
        }

        std::string Text(const Bytes& bytes)
        {
            return std::string(bytes.begin(), bytes.end());
        }
    }

    std::optional<Credentials> ParseCredentialTexts(std::string_view key, std::string_view token) noexcept
    {
        Credentials credentials;
        // Either text failing gives nothing, so a half-filled Credentials is never returned.
        if (!Decode(key, credentials.key) || !Decode(token, credentials.token))
        {
            return std::nullopt;
        }
        return credentials;
    }

    CredentialTexts FormatCredentials(const Credentials& credentials)
    {
        return CredentialTexts{Text(EncodeCredential(credentials.key)), Text(EncodeCredential(credentials.token))};
    }
}
