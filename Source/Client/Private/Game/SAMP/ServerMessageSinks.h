#pragma once

#include "Shared/Public/BitStream.h"

#include <array>
#include <cstdint>
#include <string>

// Where the network client delivers the server's messages that belong to
// other subsystems: the server-driven web interfaces and voice chat. Each
// subsystem registers itself with NetClient; until one does, its messages are
// consumed without effect.

// The server's messages for its web interfaces. Texts are ANSI as they came;
// `parameters` is the typed parameter list that follows the name, from its
// first bit.
class IServerInterfaceSink
{
public:
    virtual ~IServerInterfaceSink() = default;

    // Messages are ignored while the interface has no browser, and events and
    // the close while no interface is open.
    virtual bool HasBrowser() const = 0;
    virtual bool IsOpen() const = 0;

    virtual void Open(const std::string& name, BitStream& parameters) = 0;
    virtual void Event(const std::string& name, BitStream& parameters) = 0;
    virtual void Close() = 0;
};

// The server's voice chat control.
class IVoiceChatSink
{
public:
    virtual ~IVoiceChatSink() = default;

    struct Session
    {
        std::array<std::uint8_t, 64> credentialA{};
        std::array<std::uint8_t, 32> credentialB{};
        // IPv4 in dotted form, as the server wrote it.
        std::string address;
        std::uint16_t port = 0;
    };

    // Start a session with the voice server.
    virtual void StartSession(const Session& session) = 0;
    // The server could not give a session (its error code).
    virtual void InitFailed(std::uint8_t code) = 0;
    // Whether the server lets the player use voice chat.
    virtual void SetAllowed(bool allowed) = 0;
};
