#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

// The voice server's datagram protocol, both directions, as the client and
// the reference server speak it.
//
//     client -> server:  "VLMV" | u64 sequence | u16 player id | tag[16] | ciphertext
//     server -> client:  "VLMV" | u64 sequence | tag[16] | ciphertext
//
// Every datagram is sealed with ChaCha20-Poly1305 in its 64-bit-nonce form:
// the session key, the eight sequence bytes as they stand as the nonce, and
// every byte before the tag as additional data. Multi-byte fields are
// little-endian. Opening never reads past the datagram it is given, whatever
// its length fields claim.
//
// Keys and tokens are session secrets: nothing here formats, logs or copies
// them anywhere but into the cipher.
namespace voice
{
    inline constexpr std::array<std::uint8_t, 4> kMagic = {'V', 'L', 'M', 'V'};
    inline constexpr std::size_t kKeySize = 32;
    inline constexpr std::size_t kTokenSize = 16;
    inline constexpr std::size_t kTagSize = 16;

    // Bytes before the tag (the additional data), and before the ciphertext.
    inline constexpr std::size_t kClientHeaderSize = 14;
    inline constexpr std::size_t kServerHeaderSize = 12;
    inline constexpr std::size_t kClientOverhead = kClientHeaderSize + kTagSize; // 30
    inline constexpr std::size_t kServerOverhead = kServerHeaderSize + kTagSize; // 28

    // The largest datagram a receiver takes.
    inline constexpr std::size_t kMaxDatagramSize = 65535;
    // The largest Opus frame a voice message carries.
    inline constexpr std::size_t kMaxOpusFrameSize = 468;
    // Player ids are SA:MP's: 0 to 999.
    inline constexpr std::uint16_t kMaxPlayers = 1000;

    using Key = std::array<std::uint8_t, kKeySize>;
    using Token = std::array<std::uint8_t, kTokenSize>;
    using Bytes = std::vector<std::uint8_t>;

    enum class MessageType : std::uint8_t
    {
        Voice = 1,
        Keepalive = 2,           // client -> server
        Authentication = 3,      // request (client) and result (server)
        KeepaliveAnswer = 4,     // server -> client
    };

    // Decodes the game server's hexadecimal credential text: pairs of
    // characters, the first giving the high four bits; "0"-"9", "a"-"f" and
    // "A"-"F" have their values, anything else counts 0.
    std::uint8_t HexDigitValue(std::uint8_t character) noexcept;
    template <std::size_t N>
    std::array<std::uint8_t, N> DecodeCredential(std::span<const std::uint8_t, 2 * N> text) noexcept
    {
        std::array<std::uint8_t, N> bytes{};
        for (std::size_t i = 0; i < N; ++i)
        {
            bytes[i] = static_cast<std::uint8_t>((HexDigitValue(text[2 * i]) << 4) | HexDigitValue(text[2 * i + 1]));
        }
        return bytes;
    }

    // The inverse, lower-case; for the reference server that hands credentials out.
    Bytes EncodeCredential(std::span<const std::uint8_t> bytes);

    // ---- Datagrams ------------------------------------------------------

    // Seals `message` into `out`, which must hold message.size() + the
    // overhead; answers the datagram's length.
    std::size_t SealClientDatagram(const Key& key, std::uint64_t sequence, std::uint16_t playerId,
                                   std::span<const std::uint8_t> message, std::span<std::uint8_t> out);
    Bytes SealClientDatagram(const Key& key, std::uint64_t sequence, std::uint16_t playerId,
                             std::span<const std::uint8_t> message);
    std::size_t SealServerDatagram(const Key& key, std::uint64_t sequence, std::span<const std::uint8_t> message,
                                   std::span<std::uint8_t> out);
    Bytes SealServerDatagram(const Key& key, std::uint64_t sequence, std::span<const std::uint8_t> message);

    enum class OpenStatus
    {
        Opened,
        BadMagic,       // not ours: dropped without a word
        Unauthentic,    // too short for its header and tag, or the tag does not verify
    };

    // The clear header of a client datagram: what a server needs to find the
    // session before it can open it. Nothing when shorter than the header or
    // without the magic.
    struct ClientHeader
    {
        std::uint64_t sequence = 0;
        std::uint16_t playerId = 0;
    };
    std::optional<ClientHeader> PeekClientHeader(std::span<const std::uint8_t> datagram) noexcept;

    // Opens a datagram into `plaintext` (resized to the message). On any
    // status but Opened, `plaintext` holds nothing.
    OpenStatus OpenClientDatagram(const Key& key, std::span<const std::uint8_t> datagram, Bytes& plaintext,
                                  ClientHeader* header = nullptr);
    OpenStatus OpenServerDatagram(const Key& key, std::span<const std::uint8_t> datagram, Bytes& plaintext,
                                  std::uint64_t* sequence = nullptr);

    // ---- Messages -------------------------------------------------------

    Bytes AuthenticationRequest(const Token& token);
    Bytes KeepaliveMessage();
    // type 1 | u32 frame | u8 0 | u16 length | frame; the frame at most 468 bytes.
    Bytes ClientVoiceMessage(std::uint32_t frameNumber, std::span<const std::uint8_t> opusFrame);
    // Writes it into `out` (8 + frame bytes); answers its length.
    std::size_t WriteClientVoiceMessage(std::uint32_t frameNumber, std::span<const std::uint8_t> opusFrame,
                                        std::span<std::uint8_t> out);
    inline constexpr std::size_t kClientVoiceHeaderSize = 8;

    Bytes AuthenticationResult(std::uint8_t result);
    Bytes KeepaliveAnswer();
    // type 1 | u16 player | u32 frame | u8 unused | u16 length | frame.
    Bytes ServerVoiceMessage(std::uint16_t playerId, std::uint32_t frameNumber,
                             std::span<const std::uint8_t> opusFrame);
    inline constexpr std::size_t kServerVoiceHeaderSize = 10;

    // A server message as the client reads it. Spans point into the plaintext.
    struct AuthenticationResultMessage
    {
        std::uint8_t result = 0;
    };
    struct KeepaliveAnswerMessage
    {
    };
    struct PlayerVoiceMessage
    {
        std::uint16_t playerId = 0;
        std::uint32_t frameNumber = 0;
        // The length field as sent; `frame` is only filled when the bytes are all there.
        std::uint16_t length = 0;
        std::span<const std::uint8_t> frame;
    };
    struct UnknownMessage
    {
        std::uint8_t type = 0;
    };
    // What a message too short for its type reads as.
    struct MalformedMessage
    {
        std::uint8_t type = 0;
    };
    using ServerMessage = std::variant<AuthenticationResultMessage, KeepaliveAnswerMessage, PlayerVoiceMessage,
                                       UnknownMessage, MalformedMessage>;
    ServerMessage ReadServerMessage(std::span<const std::uint8_t> plaintext) noexcept;

    // A client message as the server reads it.
    struct AuthenticationRequestMessage
    {
        Token token{};
    };
    struct KeepaliveMessageRead
    {
    };
    struct ClientVoice
    {
        std::uint32_t frameNumber = 0;
        std::span<const std::uint8_t> frame;
    };
    using ClientMessage =
        std::variant<AuthenticationRequestMessage, KeepaliveMessageRead, ClientVoice, UnknownMessage, MalformedMessage>;
    ClientMessage ReadClientMessage(std::span<const std::uint8_t> plaintext) noexcept;

    // Fresh random bytes from the operating system's generator, for keys and tokens.
    void RandomBytes(std::span<std::uint8_t> out);
}
