/*
 * Lays English copies of SA:MP's messages into the simulated samp.dll and points each message's
 * sites for the current build at its copy. Define writes the texts back to back, each
 * NUL-terminated, from kMessageTexts. It patches every nonzero site offset with the text's
 * address, makes the text block read-only, and places the translated-object function. Text and
 * Print read through the site pointers at call time, so a hook that retargets a site changes what
 * they return. Print first checks that the site belongs to a message of this build, then formats
 * the text into SA:MP's own chat.
 */
#include "Host/Sim/World/FakeSampMessages.h"

#include "Host/Public/Memory.h"
#include "Host/Public/SampDescriptors.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/FakeSampChat.h"
#include "Host/Sim/World/SampImageLayout.h"

#include <fmt/format.h>

#include <stdexcept>
#include <string_view>

namespace host::sim
{
    namespace
    {
        namespace sites = samp::message_sites;

        // Pairs one message's per-build site table with the English text its sites are pointed at.
        struct EnglishMessage
        {
            const sites::MessageSites& sites;
            // ANSI; the placeholders are those of the client's texts for the
            // same message, in the same order.
            std::string_view text;
        };

        // The order only decides where each text lands in the block. Each entry takes its length
        // plus one terminator byte.
        const EnglishMessage kMessages[] = {
            {sites::kWorldBoundary, "Stay within the ~r~world boundaries"},
            {sites::kConnecting, "Connecting to %s:%d..."},
            {sites::kEncryptionFailed, "Failed to initialize encryption."},
            {sites::kBanned, "You are banned from this server."},
            {sites::kConnected, "Connection success."},
            {sites::kServerFull, "The server is full. Retrying..."},
            {sites::kServerClosedConnection, "Server closed the connection."},
            {sites::kWrongPassword, "Wrong server password."},
            {sites::kServerNotResponding, "The server didn't respond. Retrying.."},
            {sites::kAfkStatusOff, "Players' AFK status display off"},
            {sites::kAfkStatusOn, "Players' AFK status display on"},
            {sites::kServerRestarting, "The server is restarting.."},
            {sites::kConnectionLostReconnecting, "Lost connection to the server. Reconnecting.."},
            {sites::kConnectionLost, "Lost connection to the server."},
            {sites::kJoiningGame, "Connected. Joining the game..."},
            {sites::kRejectedNoSlot, "CONNECTION REJECTED: Unable to allocate a player slot."},
            {sites::kRejectedModVersion, "CONNECTION REJECTED: Incorrect mod version."},
            {sites::kAltF4ToQuit, "Use Alt+F4 to quit the game"},
            {sites::kNicknameCharacters, "Please use only letters, digits and the underscore in your nickname"},
            {sites::kNicknameLength, "Please choose another nickname of 3 to 20 characters"},
            {sites::kRejectedNickname, "CONNECTION REJECTED: Bad nickname"},
            {sites::kRejectedVersion, "CONNECTION REJECTED: Incorrect version."},
            {sites::kConnectedTo, "Connected to {B9C9BF}%.64s"},
            {sites::kSpawnFailed, "Warning: the player could not be spawned ({B9C9BF}%u{FFFFFF})"},
            {sites::kUnknownSkin, "Warning: the server set a skin that does not exist ({B9C9BF}%d{FFFFFF})"},
            {sites::kTextDrawTooLarge, "Warning: text draw too large ({B9C9BF}%u{FFFFFF})"},
            {sites::kVehicleNotRemoved, "Warning: vehicle not removed ({B9C9BF}%u{FFFFFF})"},
            {sites::kAudioMessagesOn, "Audio messages {B9C9BF}on"},
            {sites::kAudioMessagesOff, "Audio messages {B9C9BF}off"},
            {sites::kMemoryUse, "Memory in use: {B9C9BF}%u"},
            {sites::kInterior, "Current interior: {B9C9BF}%u"},
            {sites::kFontSizeRange, "Valid font sizes: -3 to 5"},
            {sites::kHeadMovementOn, "Head movements {B9C9BF}on"},
            {sites::kHeadMovementOff, "Head movements {B9C9BF}off"},
            {sites::kFrameLimit, "Frame limit: {B9C9BF}%u"},
            {sites::kInvalidFrameCount, "Invalid frame limit"},
            {sites::kVehiclePositionSaved, "-> In car position saved"},
            {sites::kPositionSaved, "-> On foot position saved"},
            {sites::kLinksOff, "Link display {B9C9BF}off"},
            {sites::kLinksOn, "Link display {B9C9BF}on"},
            {sites::kVehicleDebugLabel, "[id: %d, type: %d subtype: %d Health: %.1f preloaded: %u]\n"
                                        "Distance: %.2fm\n"
                                        "PassengerSeats: %u\n"
                                        "cPos: %.3f,%.3f,%.3f\n"
                                        "sPos: %.3f,%.3f,%.3f"},
            {sites::kClientStarted, "SA-MP {B9C9BF}0.3.7 {FFFFFF}Started"},
            {sites::kScreenshotFailed, "Failed to save the screenshot"},
            {sites::kScreenshotSaved, "Screenshot taken - sa-mp-%03i.png"},
        };

        // What SA:MP's own function leaves in the object's two fields.
        constexpr std::uint32_t kFirstFieldValue = 0xFF88AA62;
        constexpr std::uint32_t kSecondFieldValue = 0xFFA9C4E4;

        // A field of the image, whatever its page's protection (code pages
        // are execute-read).
        void WriteImageField(GameAddress address, GameAddress value)
        {
            // The current protection is saved so it can be restored after the write. Query's
            // result is dereferenced, so the address must lie in a mapped region.
            const std::uint32_t protection = memory::Query(address)->protection;
            SetPageProtection(address, sizeof(value), memory::kReadWrite);
            memory::Write<GameAddress>(address, value);
            SetPageProtection(address, sizeof(value), protection);
        }
    }

    FakeSampMessages& FakeSampMessages::Instance()
    {
        static FakeSampMessages messages;
        return messages;
    }

    void FakeSampMessages::Define(const samp::Module& module)
    {
        module_ = module;
        const GameAddress texts = module.base + samp_image::kMessageTexts;
        GameAddress at = texts;
        for (const EnglishMessage& message : kMessages)
        {
            // A string_view carries no terminator, so the NUL is written separately right after
            // the text.
            memory::WriteBytes(at, message.text.data(), message.text.size());
            memory::Write<char>(at + static_cast<GameAddress>(message.text.size()), '\0');
            // Offsets of 0 in the build's list are skipped and never written, so a message can
            // lack a site in some slot.
            for (const std::uint32_t offset : message.sites.ForBuild(module.build))
            {
                if (offset != 0)
                {
                    WriteImageField(module.base + offset, at);
                }
            }
            // For example, the first text, "Stay within the ~r~world boundaries", is 35
            // characters. The second text therefore starts at texts + 36.
            at += static_cast<GameAddress>(message.text.size() + 1);
        }
        // Only the text block becomes read-only. The site fields keep the protection
        // WriteImageField restored.
        SetPageProtection(texts, at - texts, memory::kReadOnly);

        // Stores two fixed values into the object's two fields, ignores the other three arguments
        // and returns the object. The module is captured by value rather than read from module_.
        DefineFunction(samp::functions::kTranslatedObject.Resolve(module),
                       [module](GameAddress object, GameAddress, GameAddress, GameAddress) {
                           samp::members::kTranslatedObjectFirstField.Resolve(module).Write(object, kFirstFieldValue);
                           samp::members::kTranslatedObjectSecondField.Resolve(module).Write(object,
                                                                                            kSecondFieldValue);
                           return object;
                       });
    }

    std::string FakeSampMessages::Text(const samp::message_sites::MessageSites& message) const
    {
        // Only the build's first site is read. Other sites of the same message may point
        // elsewhere.
        return TextAtSite(message.ForBuild(module_.build)[0]);
    }

    std::string FakeSampMessages::TextAtSite(std::uint32_t site) const
    {
        // Reads twice: first the 32-bit address stored at the site, then the text at that address.
        // A site retargeted after Define yields its new text.
        return memory::ReadText(memory::Read<GameAddress>(module_.base + site));
    }

    void FakeSampMessages::Print(std::uint32_t site, std::span<const samp_message_format::Argument> arguments) const
    {
        // module_.base is nonzero only after Define.
        if (module_.base == 0)
        {
            throw std::runtime_error("samp.dll is not loaded in the simulated process");
        }
        bool known = false;
        for (const EnglishMessage& message : kMessages)
        {
            for (const std::uint32_t offset : message.sites.ForBuild(module_.build))
            {
                // Checks every site of every message. Offsets of 0 never match, so a site value of
                // 0 is always rejected.
                known = known || (offset != 0 && offset == site);
            }
        }
        if (!known)
        {
            throw std::runtime_error(
                fmt::format("SA:MP prints none of its messages through samp.dll + {:#x} in this build", site));
        }
        // The text is read at print time, so a site retargeted by a hook, for example to a
        // translation, decides what reaches the chat.
        FakeSampChat::Instance().AddOwnMessage(samp_message_format::Format(TextAtSite(site), arguments));
    }
}
