// Writes the voice fuzzer's seed corpus: the server's messages, sealed and
// raw, in both session states.
//
//     velmora_fuzz_voice_seeds DIR
#include "VoiceFeed.h"

#include "Shared/Voice/VoiceProtocol.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // This overload throws when the folder cannot be made, so failure ends the program with an
    // uncaught exception rather than an exit code.
    std::filesystem::create_directories(dir);

    // Plain server messages; the loop below turns each into a sealed seed and a raw seed for both
    // session states, 20 files in all. The largest voice message uses player 999 and a 468-byte
    // frame, the limits named in VoiceFeed's checks.
    const std::vector<std::pair<std::string, voice::Bytes>> messages = {
        {"auth-ok", voice::AuthenticationResult(0)},
        {"auth-failed", voice::AuthenticationResult(1)},
        {"keepalive-answer", voice::KeepaliveAnswer()},
        {"voice", voice::ServerVoiceMessage(3, 10, voice::Bytes{0x08, 0x0B, 0xE4, 0x5C, 0x11})},
        {"voice-largest", voice::ServerVoiceMessage(999, 11, voice::Bytes(468, 0x55))},
    };
    // Filled like FixedKey in VoiceFeed.cpp, so the raw seeds sealed with it open in the feed.
    voice::Key key{};
    for (std::size_t i = 0; i < key.size(); ++i)
    {
        key[i] = static_cast<std::uint8_t>(0x40 + i);
    }
    int written = 0;
    for (const auto& [name, message] : messages)
    {
        // 0 leaves the session waiting for its authentication result; kAuthenticated makes the
        // feed authenticate it first.
        for (const std::uint8_t state : {std::uint8_t{0}, voice_fuzz::kAuthenticated})
        {
            const std::string suffix = state ? "-authenticated" : "-authenticating";
            // The sealed seed holds the plain message for the feed to seal. The raw seed is sealed
            // here with sequence 1000, so the feed's raw path gets a datagram that opens.
            const std::vector<std::pair<std::string, voice::Bytes>> inputs = {
                {"sealed-" + name + suffix, voice_fuzz::Input(voice_fuzz::kSealed | state, message)},
                {"raw-" + name + suffix, voice_fuzz::Input(state, voice::SealServerDatagram(key, 1000, message))},
            };
            for (const auto& [file, bytes] : inputs)
            {
                std::ofstream out(dir / file, std::ios::binary);
                out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
                // Counts the files tried; a failed open or write is not detected.
                ++written;
            }
        }
    }
    std::printf("%d seeds in %s\n", written, dir.string().c_str());
    return 0;
}
