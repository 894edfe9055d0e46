/*
 * Builds and parses voice chat datagrams. Each datagram is a header that starts with kMagic and an
 * 8-byte little-endian sequence (client headers add a 2-byte player id), then a ChaCha20-Poly1305
 * tag, then the encrypted message. Seal and Open do the cryptography for both directions, using
 * the header as additional data and the sequence as nonce. The message builders and readers handle
 * the plaintext, whose first byte is a MessageType. A sender builds a message and then seals it; a
 * receiver opens the datagram and then reads the plaintext.
 */
#include "Shared/Voice/VoiceProtocol.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace voice
{
    namespace
    {
        static_assert(crypto_aead_chacha20poly1305_KEYBYTES == kKeySize);
        static_assert(crypto_aead_chacha20poly1305_NPUBBYTES == 8);
        static_assert(crypto_aead_chacha20poly1305_ABYTES == kTagSize);

        // libsodium's primitives are ready to use once it has picked its
        // implementations; this runs once, from any thread.
        void EnsureSodium()
        {
            // A function-local static is initialised once even under concurrent calls, and its
            // result is kept, so after a failed sodium_init every later call throws.
            static const bool ready = sodium_init() >= 0;
            if (!ready)
            {
                throw std::runtime_error("libsodium could not be initialised");
            }
        }

        // Writes the low `bytes` bytes of value, least significant first: PutLE(out, 0x0102, 2)
        // gives 02 01.
        void PutLE(std::uint8_t* out, std::uint64_t value, std::size_t bytes) noexcept
        {
            for (std::size_t i = 0; i < bytes; ++i)
            {
                out[i] = static_cast<std::uint8_t>(value >> (8 * i));
            }
        }

        std::uint64_t GetLE(const std::uint8_t* in, std::size_t bytes) noexcept
        {
            std::uint64_t value = 0;
            for (std::size_t i = 0; i < bytes; ++i)
            {
                value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
            }
            return value;
        }

        bool HasMagic(std::span<const std::uint8_t> datagram) noexcept
        {
            return datagram.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), datagram.begin());
        }

        // header (additional data, nonce at offset 4) | tag | ciphertext
        std::size_t Seal(const Key& key, std::span<std::uint8_t> out, std::size_t headerSize,
                         std::span<const std::uint8_t> message)
        {
            EnsureSodium();
            unsigned long long tagSize = 0;
            // The ciphertext goes after the tag. The nonce is the 8 bytes at offset 4, the
            // sequence the caller wrote, so one key must not seal two datagrams with the same
            // sequence. The whole header, magic and any player id included, is authenticated but
            // not encrypted. out must hold headerSize + kTagSize + message.size() bytes.
            crypto_aead_chacha20poly1305_encrypt_detached(out.data() + headerSize + kTagSize, out.data() + headerSize,
                                                          &tagSize, message.data(), message.size(), out.data(),
                                                          headerSize, nullptr, out.data() + 4, key.data());
            return headerSize + kTagSize + message.size();
        }

        OpenStatus Open(const Key& key, std::span<const std::uint8_t> datagram, std::size_t headerSize,
                        Bytes& plaintext)
        {
            plaintext.clear();
            if (!HasMagic(datagram))
            {
                return OpenStatus::BadMagic;
            }
            // A datagram that has the magic but is too short for header and tag is reported as
            // Unauthentic rather than with its own status.
            if (datagram.size() < headerSize + kTagSize)
            {
                return OpenStatus::Unauthentic;
            }
            EnsureSodium();
            const std::size_t length = datagram.size() - headerSize - kTagSize;
            plaintext.resize(length);
            if (crypto_aead_chacha20poly1305_decrypt_detached(
                    plaintext.data(), nullptr, datagram.data() + headerSize + kTagSize, length,
                    datagram.data() + headerSize, datagram.data(), headerSize, datagram.data() + 4, key.data()) != 0)
            {
                // On every failure plaintext is left empty, so callers get no unverified bytes.
                plaintext.clear();
                return OpenStatus::Unauthentic;
            }
            return OpenStatus::Opened;
        }

        // Returns a zero-filled message of size bytes with the type in byte 0; size must be at
        // least 1.
        Bytes Message(MessageType type, std::size_t size)
        {
            Bytes message(size);
            message[0] = static_cast<std::uint8_t>(type);
            return message;
        }
    }

    // Maps one hex digit of either case to 0..15; any other character yields 0, the same as '0'.
    std::uint8_t HexDigitValue(std::uint8_t character) noexcept
    {
        if (character >= '0' && character <= '9')
        {
            return static_cast<std::uint8_t>(character - '0');
        }
        if (character >= 'a' && character <= 'f')
        {
            return static_cast<std::uint8_t>(character - 'a' + 10);
        }
        if (character >= 'A' && character <= 'F')
        {
            return static_cast<std::uint8_t>(character - 'A' + 10);
        }
        return 0;
    }

    // Lower-case hex, two characters per byte, high nibble first: the byte 0x3A becomes "3a".
    Bytes EncodeCredential(std::span<const std::uint8_t> bytes)
    {
        static constexpr char kDigits[] = "0123456789abcdef";
        Bytes text;
        text.reserve(bytes.size() * 2);
        for (const std::uint8_t byte : bytes)
        {
            text.push_back(static_cast<std::uint8_t>(kDigits[byte >> 4]));
            text.push_back(static_cast<std::uint8_t>(kDigits[byte & 0xF]));
        }
        return text;
    }

    // out must hold message.size() + kClientOverhead bytes. The header has the magic at 0..3, the
    // sequence at 4..11 and the player id at 12..13. The result counts header, tag and message.
    std::size_t SealClientDatagram(const Key& key, std::uint64_t sequence, std::uint16_t playerId,
                                   std::span<const std::uint8_t> message, std::span<std::uint8_t> out)
    {
        std::memcpy(out.data(), kMagic.data(), kMagic.size());
        PutLE(out.data() + 4, sequence, 8);
        PutLE(out.data() + 12, playerId, 2);
        return Seal(key, out, kClientHeaderSize, message);
    }

    Bytes SealClientDatagram(const Key& key, std::uint64_t sequence, std::uint16_t playerId,
                             std::span<const std::uint8_t> message)
    {
        Bytes datagram(message.size() + kClientOverhead);
        SealClientDatagram(key, sequence, playerId, message, datagram);
        return datagram;
    }

    std::size_t SealServerDatagram(const Key& key, std::uint64_t sequence, std::span<const std::uint8_t> message,
                                   std::span<std::uint8_t> out)
    {
        std::memcpy(out.data(), kMagic.data(), kMagic.size());
        PutLE(out.data() + 4, sequence, 8);
        return Seal(key, out, kServerHeaderSize, message);
    }

    Bytes SealServerDatagram(const Key& key, std::uint64_t sequence, std::span<const std::uint8_t> message)
    {
        Bytes datagram(message.size() + kServerOverhead);
        SealServerDatagram(key, sequence, message, datagram);
        return datagram;
    }

    // Reads the header without checking the tag, so the sequence and player id are available
    // before any key is applied; they are unauthenticated until OpenClientDatagram succeeds.
    std::optional<ClientHeader> PeekClientHeader(std::span<const std::uint8_t> datagram) noexcept
    {
        if (!HasMagic(datagram) || datagram.size() < kClientHeaderSize)
        {
            return std::nullopt;
        }
        return ClientHeader{GetLE(datagram.data() + 4, 8), static_cast<std::uint16_t>(GetLE(datagram.data() + 12, 2))};
    }

    OpenStatus OpenClientDatagram(const Key& key, std::span<const std::uint8_t> datagram, Bytes& plaintext,
                                  ClientHeader* header)
    {
        const OpenStatus status = Open(key, datagram, kClientHeaderSize, plaintext);
        // Open has already checked the magic and a size of at least header plus tag, so
        // PeekClientHeader cannot come back empty here.
        if (status == OpenStatus::Opened && header != nullptr)
        {
            *header = *PeekClientHeader(datagram);
        }
        return status;
    }

    OpenStatus OpenServerDatagram(const Key& key, std::span<const std::uint8_t> datagram, Bytes& plaintext,
                                  std::uint64_t* sequence)
    {
        const OpenStatus status = Open(key, datagram, kServerHeaderSize, plaintext);
        // The sequence is written only after the tag has been verified.
        if (status == OpenStatus::Opened && sequence != nullptr)
        {
            *sequence = GetLE(datagram.data() + 4, 8);
        }
        return status;
    }

    Bytes AuthenticationRequest(const Token& token)
    {
        Bytes message = Message(MessageType::Authentication, 1 + kTokenSize);
        std::copy(token.begin(), token.end(), message.begin() + 1);
        return message;
    }

    Bytes KeepaliveMessage()
    {
        return Message(MessageType::Keepalive, 1);
    }

    // Layout: type at 0, frame number at 1..4, a zero byte at 5, the frame's length at 6..7, then
    // the frame. Nothing is checked here: out must hold kClientVoiceHeaderSize + opusFrame.size()
    // bytes, and the length must fit in 16 bits.
    std::size_t WriteClientVoiceMessage(std::uint32_t frameNumber, std::span<const std::uint8_t> opusFrame,
                                        std::span<std::uint8_t> out)
    {
        out[0] = static_cast<std::uint8_t>(MessageType::Voice);
        PutLE(out.data() + 1, frameNumber, 4);
        out[5] = 0;
        PutLE(out.data() + 6, opusFrame.size(), 2);
        std::copy(opusFrame.begin(), opusFrame.end(), out.begin() + kClientVoiceHeaderSize);
        return kClientVoiceHeaderSize + opusFrame.size();
    }

    Bytes ClientVoiceMessage(std::uint32_t frameNumber, std::span<const std::uint8_t> opusFrame)
    {
        // Checking here, before the message is allocated, also keeps the length within the 16-bit
        // field that WriteClientVoiceMessage writes.
        if (opusFrame.size() > kMaxOpusFrameSize)
        {
            throw std::length_error("an Opus frame of a voice message is at most 468 bytes");
        }
        Bytes message(kClientVoiceHeaderSize + opusFrame.size());
        WriteClientVoiceMessage(frameNumber, opusFrame, message);
        return message;
    }

    // Uses the same Authentication type byte as the request; the two are told apart by direction,
    // and the server's reply is the type plus one result byte.
    Bytes AuthenticationResult(std::uint8_t result)
    {
        Bytes message = Message(MessageType::Authentication, 2);
        message[1] = result;
        return message;
    }

    Bytes KeepaliveAnswer()
    {
        return Message(MessageType::KeepaliveAnswer, 1);
    }

    // Layout: type at 0, player id at 1..2, frame number at 3..6, a zero byte at 7, the frame's
    // length at 8..9, then the frame.
    Bytes ServerVoiceMessage(std::uint16_t playerId, std::uint32_t frameNumber,
                             std::span<const std::uint8_t> opusFrame)
    {
        if (opusFrame.size() > 0xFFFF)
        {
            throw std::length_error("a voice frame's length is a 16-bit field");
        }
        Bytes message = Message(MessageType::Voice, kServerVoiceHeaderSize + opusFrame.size());
        PutLE(message.data() + 1, playerId, 2);
        PutLE(message.data() + 3, frameNumber, 4);
        message[7] = 0;
        PutLE(message.data() + 8, opusFrame.size(), 2);
        std::copy(opusFrame.begin(), opusFrame.end(), message.begin() + kServerVoiceHeaderSize);
        return message;
    }

    // Returned spans point into plaintext, which must outlive the result. Empty input gives
    // MalformedMessage with type 0, unknown type bytes give UnknownMessage, and bytes beyond what
    // a type needs are ignored.
    ServerMessage ReadServerMessage(std::span<const std::uint8_t> plaintext) noexcept
    {
        if (plaintext.empty())
        {
            return MalformedMessage{0};
        }
        const std::uint8_t type = plaintext[0];
        switch (static_cast<MessageType>(type))
        {
        case MessageType::Authentication:
            if (plaintext.size() < 2)
            {
                return MalformedMessage{type};
            }
            return AuthenticationResultMessage{plaintext[1]};
        case MessageType::KeepaliveAnswer:
            return KeepaliveAnswerMessage{};
        case MessageType::Voice: {
            if (plaintext.size() < kServerVoiceHeaderSize)
            {
                return MalformedMessage{type};
            }
            PlayerVoiceMessage voice;
            voice.playerId = static_cast<std::uint16_t>(GetLE(plaintext.data() + 1, 2));
            voice.frameNumber = static_cast<std::uint32_t>(GetLE(plaintext.data() + 3, 4));
            voice.length = static_cast<std::uint16_t>(GetLE(plaintext.data() + 8, 2));
            // The length is checked against the bytes after the header. If 3 bytes follow the
            // header and the length says 5, frame keeps its default value, while playerId,
            // frameNumber and length are still returned.
            if (voice.length <= plaintext.size() - kServerVoiceHeaderSize)
            {
                voice.frame = plaintext.subspan(kServerVoiceHeaderSize, voice.length);
            }
            return voice;
        }
        default:
            return UnknownMessage{type};
        }
    }

    // Reads what servers receive. Unlike ReadServerMessage, a voice length longer than the
    // remaining bytes makes the whole message Malformed.
    ClientMessage ReadClientMessage(std::span<const std::uint8_t> plaintext) noexcept
    {
        if (plaintext.empty())
        {
            return MalformedMessage{0};
        }
        const std::uint8_t type = plaintext[0];
        switch (static_cast<MessageType>(type))
        {
        case MessageType::Authentication: {
            // The token is copied out, so this result does not depend on plaintext; exactly
            // kTokenSize bytes are taken and any further bytes are ignored.
            if (plaintext.size() < 1 + kTokenSize)
            {
                return MalformedMessage{type};
            }
            AuthenticationRequestMessage request;
            std::copy_n(plaintext.begin() + 1, kTokenSize, request.token.begin());
            return request;
        }
        case MessageType::Keepalive:
            return KeepaliveMessageRead{};
        case MessageType::Voice: {
            if (plaintext.size() < kClientVoiceHeaderSize)
            {
                return MalformedMessage{type};
            }
            const std::size_t length = GetLE(plaintext.data() + 6, 2);
            // Bytes after the declared length are ignored, and the frame span points into
            // plaintext.
            if (length > plaintext.size() - kClientVoiceHeaderSize)
            {
                return MalformedMessage{type};
            }
            return ClientVoice{static_cast<std::uint32_t>(GetLE(plaintext.data() + 1, 4)),
                               plaintext.subspan(kClientVoiceHeaderSize, length)};
        }
        default:
            return UnknownMessage{type};
        }
    }

    // Initialises libsodium first if needed, then fills out from its random generator.
    void RandomBytes(std::span<std::uint8_t> out)
    {
        EnsureSodium();
        randombytes_buf(out.data(), out.size());
    }
}
