/*
 * Checks the voice protocol helpers against fixed byte layouts: hex credential text, sealed client
 * and server datagrams, and the typed messages carried inside them. Datagrams are sealed and
 * opened with a deterministic key from TestKey. They are then corrupted, cut short or opened with
 * another key to check which OpenStatus comes back. One test rebuilds the client seal with
 * libsodium's ChaCha20-Poly1305 call directly, so the layout is checked without going through the
 * sealing code. Message tests build bytes with the writer functions and read them back through the
 * variant-returning readers.
 */
#include "Shared/Voice/VoiceProtocol.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string_view>

namespace
{
    using voice::Bytes;

    // Builds each key byte as 0xA0 + index (0xBF at index 31), so the bytes are distinct and
    // nonzero and the tests never rely on an all-zero key.
    voice::Key TestKey()
    {
        voice::Key key{};
        for (std::size_t i = 0; i < key.size(); ++i)
        {
            key[i] = static_cast<std::uint8_t>(0xA0 + i);
        }
        return key;
    }

    // Copies the characters as raw bytes; a char above 0x7F such as '\xff' becomes the byte 0xFF,
    // which the credential cases rely on.
    Bytes Text(std::string_view text)
    {
        return Bytes(text.begin(), text.end());
    }

    TEST(VoiceProtocol, CredentialTextDecodesPairsAndCountsStrangeCharactersAsZero)
    {
        struct Case
        {
            std::string_view text;
            std::array<std::uint8_t, 3> bytes;
        };
        // Each pair of characters makes one byte, high digit first, in either letter case. A
        // character that is not a hex digit counts as 0, so "g1" gives 0x01 and "z-" gives 0x00.
        // The last case splits its literal so the \xff escape cannot swallow the F after it; its
        // pairs read as 0x0F, 0xF0 and 0x10.
        const Case cases[] = {
            {"00ff7A", {0x00, 0xFF, 0x7A}},
            {"aBcD09", {0xAB, 0xCD, 0x09}},
            {"g1 2z-", {0x01, 0x02, 0x00}},
            {"\xff" "F" "F\x80" "10", {0x0F, 0xF0, 0x10}},
        };
        for (const Case& c : cases)
        {
            const Bytes text = Text(c.text);
            // Every case text is exactly six bytes, so the fixed-extent span of 6 covers the whole
            // text.
            EXPECT_EQ(voice::DecodeCredential<3>(std::span<const std::uint8_t, 6>(text.data(), 6)), c.bytes) << c.text;
        }
        // Encoding writes lower-case digits, so the "7A" from the first case comes back as "7a".
        const Bytes encoded = voice::EncodeCredential(std::array<std::uint8_t, 3>{0x00, 0xFF, 0x7A});
        EXPECT_EQ(encoded, Text("00ff7a"));
    }

    // The datagram as the other side must see it, built from libsodium's
    // primitive directly rather than through the code under test.
    TEST(VoiceProtocol, ClientDatagramIsTheDocumentedLayoutSealedWithTheSequenceAsNonce)
    {
        const voice::Key key = TestKey();
        const Bytes message = voice::KeepaliveMessage();
        // The sequence and player id have distinct bytes, so the header check below shows they are
        // written little-endian.
        const Bytes datagram = voice::SealClientDatagram(key, 0x0102030405060708ull, 0x0203, message);

        // 31 bytes is a 14-byte clear header, then a 16-byte tag, then one sealed byte. The header
        // is a 4-byte magic, an 8-byte sequence and a 2-byte player id. So the keepalive message
        // is one byte long.
        ASSERT_EQ(datagram.size(), 31u);
        EXPECT_EQ(Bytes(datagram.begin(), datagram.begin() + 14),
                  (Bytes{'V', 'L', 'M', 'V', 8, 7, 6, 5, 4, 3, 2, 1, 0x03, 0x02}));

        std::uint8_t expected[1];
        std::uint8_t tag[16];
        unsigned long long tagSize = 0;
        // sodium_init returns 0 on first success and 1 if already initialized; only a negative
        // result is a failure.
        ASSERT_GE(sodium_init(), 0);
        // The whole 14-byte header is the additional data and the 8 sequence bytes at offset 4 are
        // the nonce, so the tag covers the header as well as the message.
        crypto_aead_chacha20poly1305_encrypt_detached(expected, tag, &tagSize, message.data(), message.size(),
                                                      datagram.data(), 14, nullptr, datagram.data() + 4, key.data());
        // In the datagram, the tag comes before the sealed message, not after it.
        EXPECT_EQ(Bytes(datagram.begin() + 14, datagram.begin() + 30), Bytes(tag, tag + 16));
        EXPECT_EQ(datagram[30], expected[0]);
    }

    TEST(VoiceProtocol, ServerDatagramRoundTripsAndAnyChangedByteFailsAuthentication)
    {
        const voice::Key key = TestKey();
        const Bytes message = voice::ServerVoiceMessage(7, 99, Bytes{1, 2, 3});
        const Bytes datagram = voice::SealServerDatagram(key, 5, message);
        // kServerOverhead is what sealing adds around a message of any length.
        ASSERT_EQ(datagram.size(), message.size() + voice::kServerOverhead);

        Bytes plain;
        std::uint64_t sequence = 0;
        // The sequence pointer is optional; the later calls leave it out.
        ASSERT_EQ(voice::OpenServerDatagram(key, datagram, plain, &sequence), voice::OpenStatus::Opened);
        EXPECT_EQ(plain, message);
        EXPECT_EQ(sequence, 5u);

        // Starts after the four magic bytes, since changing those gives BadMagic instead. Every
        // later byte, header included, is covered by the tag.
        for (std::size_t i = 4; i < datagram.size(); ++i)
        {
            Bytes changed = datagram;
            changed[i] ^= 0x01;
            EXPECT_EQ(voice::OpenServerDatagram(key, changed, plain), voice::OpenStatus::Unauthentic) << "byte " << i;
            // A failed open leaves the output empty rather than holding the previous plaintext.
            EXPECT_TRUE(plain.empty());
        }
        Bytes foreign = datagram;
        foreign[0] = 'X';
        EXPECT_EQ(voice::OpenServerDatagram(key, foreign, plain), voice::OpenStatus::BadMagic);

        voice::Key otherKey = key;
        // Flips the top bit of the last key byte.
        otherKey[31] ^= 0x80;
        EXPECT_EQ(voice::OpenServerDatagram(otherKey, datagram, plain), voice::OpenStatus::Unauthentic);
    }

    TEST(VoiceProtocol, ShortDatagramsNeverOpen)
    {
        const voice::Key key = TestKey();
        const Bytes datagram = voice::SealServerDatagram(key, 1, voice::KeepaliveAnswer());
        Bytes plain;
        // Below 4 bytes the magic cannot be read, so those sizes report BadMagic. From 4 bytes on
        // the magic matches and the cut datagram fails authentication instead.
        for (std::size_t size : {0u, 3u, 4u, 12u, 27u})
        {
            const std::span<const std::uint8_t> cut(datagram.data(), size);
            const voice::OpenStatus status = voice::OpenServerDatagram(key, cut, plain);
            EXPECT_EQ(status, size < 4 ? voice::OpenStatus::BadMagic : voice::OpenStatus::Unauthentic) << size;
        }
        // An empty message still carries its tag.
        const Bytes empty = voice::SealServerDatagram(key, 2, Bytes{});
        EXPECT_EQ(voice::OpenServerDatagram(key, empty, plain), voice::OpenStatus::Opened);
        EXPECT_TRUE(plain.empty());
    }

    TEST(VoiceProtocol, ClientDatagramOpensWithItsClearHeader)
    {
        const voice::Key key = TestKey();
        const voice::Token token{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        const Bytes datagram = voice::SealClientDatagram(key, 1, 42, voice::AuthenticationRequest(token));

        // PeekClientHeader needs no key, because the sequence and player id sit unsealed in the
        // header.
        const auto header = voice::PeekClientHeader(datagram);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->sequence, 1u);
        EXPECT_EQ(header->playerId, 42u);

        Bytes plain;
        ASSERT_EQ(voice::OpenClientDatagram(key, datagram, plain), voice::OpenStatus::Opened);
        const voice::ClientMessage read = voice::ReadClientMessage(plain);
        ASSERT_TRUE(std::holds_alternative<voice::AuthenticationRequestMessage>(read));
        EXPECT_EQ(std::get<voice::AuthenticationRequestMessage>(read).token, token);
    }

    TEST(VoiceProtocol, ServerMessagesReadWithinTheirBounds)
    {
        // 468 = 0x01D4, which shows up little-endian as D4 01 at the end of the 10-byte header
        // below.
        const Bytes frame(468, 0x5A);
        const Bytes voiceMessage = voice::ServerVoiceMessage(999, 0xA1B2C3D4, frame);
        // The header is type 1, then player id 999 = 0x03E7 as E7 03, then the frame number as D4
        // C3 B2 A1. A zero byte and the 2-byte frame length follow.
        EXPECT_EQ(Bytes(voiceMessage.begin(), voiceMessage.begin() + 10),
                  (Bytes{1, 0xE7, 0x03, 0xD4, 0xC3, 0xB2, 0xA1, 0, 0xD4, 0x01}));
        // This local named voice does not hide the namespace in the voice:: calls below: the name
        // before :: is looked up only among namespaces, types and templates.
        const auto voice = std::get<voice::PlayerVoiceMessage>(voice::ReadServerMessage(voiceMessage));
        EXPECT_EQ(voice.playerId, 999);
        EXPECT_EQ(voice.frameNumber, 0xA1B2C3D4u);
        EXPECT_EQ(voice.length, 468);
        EXPECT_EQ(Bytes(voice.frame.begin(), voice.frame.end()), frame);

        // A length that claims more than the message holds leaves the frame out.
        Bytes cut(voiceMessage.begin(), voiceMessage.end() - 1);
        const auto truncated = std::get<voice::PlayerVoiceMessage>(voice::ReadServerMessage(cut));
        EXPECT_EQ(truncated.length, 468);
        EXPECT_TRUE(truncated.frame.empty());

        // Three bytes are too short for the voice header, and a lone byte 3 and an empty message
        // are malformed too. An unrecognized type such as 9 reads as UnknownMessage carrying that
        // type.
        EXPECT_TRUE(std::holds_alternative<voice::MalformedMessage>(voice::ReadServerMessage(Bytes{1, 0, 0})));
        EXPECT_TRUE(std::holds_alternative<voice::MalformedMessage>(voice::ReadServerMessage(Bytes{3})));
        EXPECT_TRUE(std::holds_alternative<voice::MalformedMessage>(voice::ReadServerMessage(Bytes{})));
        EXPECT_EQ(std::get<voice::AuthenticationResultMessage>(voice::ReadServerMessage(voice::AuthenticationResult(2))).result, 2);
        EXPECT_TRUE(std::holds_alternative<voice::KeepaliveAnswerMessage>(voice::ReadServerMessage(voice::KeepaliveAnswer())));
        EXPECT_EQ(std::get<voice::UnknownMessage>(voice::ReadServerMessage(Bytes{9, 9})).type, 9);
    }

    TEST(VoiceProtocol, ClientVoiceMessageLayoutAndLimit)
    {
        const Bytes message = voice::ClientVoiceMessage(0x01020304, Bytes{0xAA, 0xBB});
        // The client layout is type 1, then frame number 0x01020304 as 04 03 02 01, then a zero
        // byte, then length 2 as 02 00, then the frame.
        EXPECT_EQ(message, (Bytes{1, 4, 3, 2, 1, 0, 2, 0, 0xAA, 0xBB}));
        const auto read = std::get<voice::ClientVoice>(voice::ReadClientMessage(message));
        EXPECT_EQ(read.frameNumber, 0x01020304u);
        EXPECT_EQ(Bytes(read.frame.begin(), read.frame.end()), (Bytes{0xAA, 0xBB}));
        // A 469-byte frame, one more than the 468 bytes used in the server test, is refused with
        // length_error.
        EXPECT_THROW(voice::ClientVoiceMessage(1, Bytes(469)), std::length_error);
        // The server reader keeps an overrunning length and leaves the frame empty. The client
        // reader instead treats a length of 3 with only two frame bytes as malformed.
        EXPECT_TRUE(std::holds_alternative<voice::MalformedMessage>(
            voice::ReadClientMessage(Bytes{1, 0, 0, 0, 0, 0, 3, 0, 1, 2})));
    }
}
