/*
 * Reads and writes the custom packet payloads, mostly by passing a constexpr member layout to the
 * shared field walker, so each struct reads and writes the same members in the same order. The
 * frame splits off the sub-identifier and moves the remaining bits into a payload stream, which a
 * payload struct's Read then consumes. BuildCustomPacket puts identifier 223 in front. Vehicle
 * state and voice control pick their layout from the kind byte read first. Interface packets take
 * a length-prefixed name followed by the raw bits that remain.
 */
#include "Client/Private/Game/SAMP/Messages/CustomPackets.h"

#include "Client/Private/Game/SAMP/Messages/Fields.h"

namespace samp::messages
{
    using fields::Layout;
    using fields::ReadFields;
    using fields::Text16;
    using fields::Text8;
    using fields::WriteFields;

    namespace
    {
        // Each layout lists members in wire order, and reordering one changes Read and Write
        // together; kIgnored is 16 bits of value and then a single bit of flag, 17 bits in all.
        constexpr auto kIgnored = Layout(&IgnoredPacket::value, &IgnoredPacket::flag);
        constexpr auto kCondition = Layout(&ConditionPacket::disease, &ConditionPacket::fracture);
        constexpr auto kCoins = Layout(&CoinsPacket::coins);
        constexpr auto kSatiety = Layout(&SatietyPacket::satiety);
        constexpr auto kRubc = Layout(&RubcPacket::value);
        // The title carries a one-byte length and the body a two-byte one, followed by the
        // duration as four bytes.
        constexpr auto kNotification =
            Layout(&NotificationPacket::kind, Text8(&NotificationPacket::title), Text16(&NotificationPacket::body),
                   &NotificationPacket::durationMs);

        // What follows the kind, by kind.
        constexpr auto kSpeedometerLockedOrLimit = Layout(&VehicleStatePacket::flag);
        constexpr auto kFuel = Layout(&VehicleStatePacket::fuel);
        constexpr auto kVoiceInitFailed = Layout(&VoiceControlPacket::code);
        constexpr auto kVoiceStart = Layout(&VoiceControlPacket::credentialA, &VoiceControlPacket::credentialB,
                                            Text8(&VoiceControlPacket::address), &VoiceControlPacket::port);
        constexpr auto kVoiceAllowed = Layout(&VoiceControlPacket::allowed);

        // The layout after the kind byte of a vehicle state packet, given to
        // `use`; true without calling it for a kind that carries nothing.
        template <typename Use>
        bool WithVehicleStateLayout(std::uint8_t kind, Use&& use)
        {
            // Any byte may be cast to the enum; values not listed, such as 2, fall past the switch
            // and give true without a layout, so only the kind is read or written.
            switch (static_cast<VehicleStateKind>(kind))
            {
            case VehicleStateKind::SpeedometerEnabled:
            case VehicleStateKind::CarLocked:
            case VehicleStateKind::CarHasLimit:
                return use(kSpeedometerLockedOrLimit);
            case VehicleStateKind::CarFuel:
                return use(kFuel);
            }
            return true;
        }

        // The same for a voice control packet.
        template <typename Use>
        bool WithVoiceControlLayout(std::uint8_t kind, Use&& use)
        {
            switch (static_cast<VoiceControlKind>(kind))
            {
            case VoiceControlKind::InitFailed:
                return use(kVoiceInitFailed);
            case VoiceControlKind::Start:
                return use(kVoiceStart);
            case VoiceControlKind::Allowed:
                return use(kVoiceAllowed);
            }
            return true;
        }
    }

    bool CustomPacketFrame::Read(BitStream& stream)
    {
        if (!stream.Read(sub))
        {
            return false;
        }
        // Starting from a fresh stream means the payload holds only this packet's bits, whatever
        // it held before.
        payload = BitStream();
        return stream.ReadBitsInto(payload, stream.BitsUnread());
    }

    void CustomPacketFrame::Write(BitStream& stream) const
    {
        // The payload is written with no length in front of it, so it must stay the last thing in
        // the frame; Read takes every bit left.
        stream.Write(sub);
        stream.WriteStream(payload);
    }

    BitStream BuildCustomPacket(std::uint8_t sub, const BitStream& payload)
    {
        BitStream packet;
        packet.Write(kCustomPacketId);
        CustomPacketFrame{sub, payload}.Write(packet);
        return packet;
    }

    bool IgnoredPacket::Read(BitStream& stream)
    {
        return ReadFields(stream, *this, kIgnored);
    }

    void IgnoredPacket::Write(BitStream& stream) const
    {
        WriteFields(stream, *this, kIgnored);
    }

    bool VehicleStatePacket::Read(BitStream& stream)
    {
        // The `&&` short-circuits, so a stream without the kind byte reads no fields and answers
        // false.
        return stream.Read(kind) &&
               WithVehicleStateLayout(kind, [&](const auto& layout) { return ReadFields(stream, *this, layout); });
    }

    void VehicleStatePacket::Write(BitStream& stream) const
    {
        stream.Write(kind);
        // Write ignores the helper's result; the lambda returns true only because the helper
        // expects a bool.
        WithVehicleStateLayout(kind, [&](const auto& layout) {
            WriteFields(stream, *this, layout);
            return true;
        });
    }

    bool ConditionPacket::Read(BitStream& stream)
    {
        return ReadFields(stream, *this, kCondition);
    }

    void ConditionPacket::Write(BitStream& stream) const
    {
        WriteFields(stream, *this, kCondition);
    }

    bool CoinsPacket::Read(BitStream& stream)
    {
        return ReadFields(stream, *this, kCoins);
    }

    void CoinsPacket::Write(BitStream& stream) const
    {
        WriteFields(stream, *this, kCoins);
    }

    bool SatietyPacket::Read(BitStream& stream)
    {
        return ReadFields(stream, *this, kSatiety);
    }

    void SatietyPacket::Write(BitStream& stream) const
    {
        WriteFields(stream, *this, kSatiety);
    }

    bool RubcPacket::Read(BitStream& stream)
    {
        return ReadFields(stream, *this, kRubc);
    }

    void RubcPacket::Write(BitStream& stream) const
    {
        WriteFields(stream, *this, kRubc);
    }

    bool NotificationPacket::Read(BitStream& stream)
    {
        return ReadFields(stream, *this, kNotification);
    }

    void NotificationPacket::Write(BitStream& stream) const
    {
        WriteFields(stream, *this, kNotification);
    }

    bool InterfaceNamedPacket::Read(BitStream& stream)
    {
        // The name has a one-byte length; if it does not fit, `parameters` keeps its old contents.
        if (!ReadText<std::uint8_t>(stream, name))
        {
            return false;
        }
        // Same as the frame: parameters become exactly the bits after the name, to the end of the
        // payload.
        parameters = BitStream();
        return stream.ReadBitsInto(parameters, stream.BitsUnread());
    }

    void InterfaceNamedPacket::Write(BitStream& stream) const
    {
        WriteText<std::uint8_t>(stream, name);
        stream.WriteStream(parameters);
    }

    bool VoiceControlPacket::Read(BitStream& stream)
    {
        return stream.Read(kind) &&
               WithVoiceControlLayout(kind, [&](const auto& layout) { return ReadFields(stream, *this, layout); });
    }

    void VoiceControlPacket::Write(BitStream& stream) const
    {
        stream.Write(kind);
        // Like vehicle state, only the fields belonging to `kind` follow the kind byte; for an
        // unlisted kind, that byte alone is written.
        WithVoiceControlLayout(kind, [&](const auto& layout) {
            WriteFields(stream, *this, layout);
            return true;
        });
    }
}
