#pragma once

#include "Shared/Public/BitStream.h"

#include <array>
#include <cstdint>
#include <string>

// The community's own packets: identifier 223, a sub-identifier, a payload.
//
//     CustomPacketFrame frame;                 // from what follows the 223
//     if (frame.Read(rest) && frame.sub == std::uint8_t(CustomPacketSub::Coins))
//     {
//         CoinsPacket coins;
//         coins.Read(frame.payload);
//     }
//     BitStream packet = BuildCustomPacket(InterfaceClosePacket{});   // 223, 13
//
// A payload struct's Read stops at the first field the stream cannot hold and
// answers false; the fields before it have their values, the others keep
// theirs (the defaults below). It never reads past the stream's bits and never
// throws. Texts are the bytes as they came (ANSI).
namespace samp::messages
{
    inline constexpr std::uint8_t kCustomPacketId = 223;

    enum class CustomPacketSub : std::uint8_t
    {
        Ignored = 0,
        VehicleState = 2,
        Condition = 3,
        Coins = 4,
        Satiety = 5,
        Rubc = 6,
        Notification = 9,
        InterfaceOpen = 11,
        InterfaceEvent = 12,
        InterfaceClose = 13,
        Voice = 14,
    };

    // What follows the identifier 223: the sub-identifier and the payload.
    struct CustomPacketFrame
    {
        std::uint8_t sub = 0;
        BitStream payload;

        // Reads the sub-identifier and moves every bit after it into a fresh
        // payload; false (and nothing read) when there is no sub-identifier.
        bool Read(BitStream& stream);
        void Write(BitStream& stream) const;

        friend bool operator==(const CustomPacketFrame&, const CustomPacketFrame&) = default;
    };

    // A whole packet to send: 223, `sub`, every bit of `payload`.
    BitStream BuildCustomPacket(std::uint8_t sub, const BitStream& payload);

    // A whole packet to send, for a payload struct below.
    template <typename Packet>
    BitStream BuildCustomPacket(const Packet& packet)
    {
        BitStream payload;
        packet.Write(payload);
        return BuildCustomPacket(static_cast<std::uint8_t>(Packet::kSub), payload);
    }

    // --- Received ---

    // 0: consumed; the client has no use for it.
    struct IgnoredPacket
    {
        static constexpr CustomPacketSub kSub = CustomPacketSub::Ignored;

        std::uint16_t value = 0;
        bool flag = false;

        bool Read(BitStream& stream);
        void Write(BitStream& stream) const;

        friend bool operator==(const IgnoredPacket&, const IgnoredPacket&) = default;
    };

    enum class VehicleStateKind : std::uint8_t
    {
        SpeedometerEnabled = 0,
        CarLocked = 1,
        CarFuel = 3,
        CarHasLimit = 4,
    };

    // 2: a u8 kind, then a bit (kinds 0, 1, 4) or the u16 fuel (kind 3). Any
    // other kind carries nothing: Read answers true with only `kind` set.
    struct VehicleStatePacket
    {
        static constexpr CustomPacketSub kSub = CustomPacketSub::VehicleState;

        std::uint8_t kind = 0;
        bool flag = false;        // kinds 0, 1 and 4
        std::uint16_t fuel = 0;   // kind 3

        bool Read(BitStream& stream);
        // Writes the field of `kind` only.
        void Write(BitStream& stream) const;

        friend bool operator==(const VehicleStatePacket&, const VehicleStatePacket&) = default;
    };

    // 3.
    struct ConditionPacket
    {
        static constexpr CustomPacketSub kSub = CustomPacketSub::Condition;

        bool disease = false;
        bool fracture = false;

        bool Read(BitStream& stream);
        void Write(BitStream& stream) const;

        friend bool operator==(const ConditionPacket&, const ConditionPacket&) = default;
    };

    // 4.
    struct CoinsPacket
    {
        static constexpr CustomPacketSub kSub = CustomPacketSub::Coins;

        std::int32_t coins = 0;

        bool Read(BitStream& stream);
        void Write(BitStream& stream) const;

        friend bool operator==(const CoinsPacket&, const CoinsPacket&) = default;
    };

    // 5.
    struct SatietyPacket
    {
        static constexpr CustomPacketSub kSub = CustomPacketSub::Satiety;

        std::uint16_t satiety = 0;

        bool Read(BitStream& stream);
        void Write(BitStream& stream) const;

        friend bool operator==(const SatietyPacket&, const SatietyPacket&) = default;
    };

    // 6.
    struct RubcPacket
    {
        static constexpr CustomPacketSub kSub = CustomPacketSub::Rubc;

        std::int32_t value = 0;

        bool Read(BitStream& stream);
        void Write(BitStream& stream) const;

        friend bool operator==(const RubcPacket&, const RubcPacket&) = default;
    };

    // 9.
    struct NotificationPacket
    {
        static constexpr CustomPacketSub kSub = CustomPacketSub::Notification;

        std::uint8_t kind = 0;
        std::string title;         // text(u8)
        std::string body;          // text(u16)
        std::int32_t durationMs = 0;

        bool Read(BitStream& stream);
        void Write(BitStream& stream) const;

        friend bool operator==(const NotificationPacket&, const NotificationPacket&) = default;
    };

    // A server interface's name (text(u8)) and its typed parameter list, kept
    // as the bits that follow the name (read to the end of the payload).
    struct InterfaceNamedPacket
    {
        std::string name;
        BitStream parameters;

        // Reads the name and moves the rest into a fresh `parameters`.
        bool Read(BitStream& stream);
        void Write(BitStream& stream) const;

        friend bool operator==(const InterfaceNamedPacket&, const InterfaceNamedPacket&) = default;
    };

    // 11: open a server interface.
    struct InterfaceOpenPacket : InterfaceNamedPacket
    {
        static constexpr CustomPacketSub kSub = CustomPacketSub::InterfaceOpen;
    };

    // 12, both directions: an event for the open server interface.
    struct InterfaceEventPacket : InterfaceNamedPacket
    {
        static constexpr CustomPacketSub kSub = CustomPacketSub::InterfaceEvent;
    };

    // 13, both directions: the server interface is closed.
    struct InterfaceClosePacket
    {
        static constexpr CustomPacketSub kSub = CustomPacketSub::InterfaceClose;

        bool Read(BitStream&)
        {
            return true;
        }
        void Write(BitStream&) const {}

        friend bool operator==(const InterfaceClosePacket&, const InterfaceClosePacket&) = default;
    };

    enum class VoiceControlKind : std::uint8_t
    {
        InitFailed = 0,
        Start = 1,
        Allowed = 2,
    };

    // 14, received: a u8 kind, then by kind: 0 the u8 error code; 1 the
    // session's credentials and the voice server's IPv4 address (dotted text)
    // and port; 2 a u8 flag. Any other kind carries nothing: Read answers true
    // with only `kind` set. The credentials are session secrets: never log them.
    struct VoiceControlPacket
    {
        static constexpr CustomPacketSub kSub = CustomPacketSub::Voice;

        std::uint8_t kind = 0;
        std::uint8_t code = 0;                       // kind 0
        std::array<std::uint8_t, 64> credentialA{};  // kind 1
        std::array<std::uint8_t, 32> credentialB{};  // kind 1
        std::string address;                         // kind 1, text(u8)
        std::uint16_t port = 0;                      // kind 1
        std::uint8_t allowed = 0;                    // kind 2

        bool Read(BitStream& stream);
        // Writes the fields of `kind` only.
        void Write(BitStream& stream) const;

        friend bool operator==(const VoiceControlPacket&, const VoiceControlPacket&) = default;
    };

    // --- Sent ---

    // 14, sent: voice chat asks the server for its session data.
    struct VoiceInitRequestPacket
    {
        static constexpr CustomPacketSub kSub = CustomPacketSub::Voice;

        bool Read(BitStream&)
        {
            return true;
        }
        void Write(BitStream&) const {}

        friend bool operator==(const VoiceInitRequestPacket&, const VoiceInitRequestPacket&) = default;
    };
}
