#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/MethodSlot.h"
#include "Host/Public/PerBuild.h"
#include "Host/Public/SampStructures.h"
#include "Host/Public/Signature.h"

#include <cstdint>

// What the client uses of samp.dll, each named once with its offsets for the
// two builds: globals and members with their types, functions with their
// signatures. The descriptors resolve against the module in the process.
namespace samp
{
    using host::Cdecl;
    using host::Stdcall;
    using host::Thiscall;

    // Globals: pointers to SA:MP objects, null until SA:MP creates them.
    namespace globals
    {
        inline constexpr Global<GameAddress> kNetGame{"pNetGame", {0x21A0F8, 0x26E8DC}};
        inline constexpr Global<GameAddress> kChatWindow{"pChatWindow", {0x21A0E4, 0x26E8C8}};
        inline constexpr Global<GameAddress> kCmdWindow{"pCmdWindow", {0x21A0E8, 0x26E8CC}};
        inline constexpr Global<GameAddress> kDialog{"pDialog", {0x21A0B8, 0x26E898}};
        inline constexpr Global<GameAddress> kConfigFile{"pConfigFile", {0x21A0E0, 0x26E8C4}};
        inline constexpr Global<GameAddress> kGame{"pGame", {0x21A10C, 0x26E8F4}};
    }

    // Fields of SA:MP objects.
    namespace members
    {
        // Net game
        inline constexpr Member<GameAddress> kNetGameRakClient{{0x3C9, 0x2C}};
        inline constexpr Member<GameAddress> kNetGamePools{{0x3CD, 0x3DE}};
        // Pools
        inline constexpr Member<GameAddress> kPoolsPlayerPool{{0x18, 0x8}};
        // Player pool
        inline constexpr Member<std::int32_t> kPlayerPoolLargestId{PerBuild(0x0)};
        inline constexpr Member<LocalPlayerRecord> kPlayerPoolLocal{{0x4, 0x2F14}};
        // Arrays by player id, 4 bytes an entry (use At(id)).
        inline constexpr Member<std::int32_t> kPlayerPoolSlotInUse{{0xFDE, 0xFB4}};
        inline constexpr Member<GameAddress> kPlayerPoolRemote{{0x2E, 0x4}};
        // The local player's record in the player pool
        inline constexpr Member<std::uint16_t> kLocalId{{0x0, 0x8}};
        inline constexpr Member<MsvcString> kLocalName{{0x6, 0xE}};
        inline constexpr Member<GameAddress> kLocalPlayer{{0x1E, 0x26}};
        inline constexpr Member<std::int32_t> kLocalPing{{0x22, 0x0}};
        inline constexpr Member<std::int32_t> kLocalScore{{0x26, 0x4}};
        // A remote player's record
        inline constexpr Member<GameAddress> kRemotePlayer{PerBuild(0x0)};
        inline constexpr Member<MsvcString> kRemoteName{PerBuild(0xC)};
        inline constexpr Member<std::int32_t> kRemoteScore{PerBuild(0x24)};
        inline constexpr Member<std::int32_t> kRemotePing{{0x28, 0x4}};
        // Remote player -> SA:MP ped -> game ped
        inline constexpr Member<GameAddress> kRemotePlayerSampPed{PerBuild(0x0)};
        inline constexpr Member<GameAddress> kSampPedGamePed{PerBuild(0x2A4)};
        // Command window
        inline constexpr Member<std::uint32_t> kCmdWindowInputOpen{PerBuild(0x14E0)};
        inline constexpr Member<GameAddress> kCmdWindowEditBox{PerBuild(0x8)};
        inline constexpr Member<GameAddress> kCmdWindowDialog{PerBuild(0x4)};
        // Chat window: mode 0 off, 1 light, 2 full
        inline constexpr Member<std::int32_t> kChatWindowMode{PerBuild(0x8)};
        inline constexpr Member<GameAddress> kChatWindowObject{PerBuild(0x11E)};
        inline constexpr Member<std::uint32_t> kChatWindowField{PerBuild(0x63B2)};
        // Dialog: non-zero while a dialog is shown
        inline constexpr Member<std::uint32_t> kDialogActive{PerBuild(0x28)};
        // The two 32-bit fields of the object kTranslatedObject returns that
        // the message translation sets to 0xFFFFFFFF.
        inline constexpr Member<std::uint32_t> kTranslatedObjectFirstField{PerBuild(0x126)};
        inline constexpr Member<std::uint32_t> kTranslatedObjectSecondField{PerBuild(0x12A)};
    }

    // Functions; the object comes first for thiscall.
    namespace functions
    {
        // RakPeer: handles one received RPC packet (data, length, sender).
        inline constexpr Function<Thiscall<bool(GameAddress, GameAddress, std::uint32_t, PlayerId)>>
            kRakPeerHandleRpcPacket{{0x372F0, 0x3A6A0}};
        // Creates SA:MP's RakClientInterface and returns it.
        inline constexpr Function<Cdecl<GameAddress()>> kCreateRakClientInterface{{0x33DC0, 0x37170}};

        // Chat window
        // Add entry (type, text, prefix, colour, prefix colour).
        inline constexpr Function<Thiscall<void(GameAddress, std::int32_t, GameAddress, GameAddress, std::uint32_t,
                                                std::uint32_t)>>
            kChatAddEntry{{0x64010, 0x67460}};
        // Record a line (type, text, prefix).
        inline constexpr Function<Thiscall<void(GameAddress, std::int32_t, GameAddress, GameAddress)>>
            kChatRecordLine{{0x63C00, 0x67050}};
        inline constexpr Function<Thiscall<void(GameAddress)>> kChatDraw{{0x64230, 0x67680}};
        inline constexpr Function<Thiscall<void(GameAddress)>> kChatPageUp{{0x63700, 0x66B50}};
        inline constexpr Function<Thiscall<void(GameAddress)>> kChatPageDown{{0x63760, 0x66BB0}};
        // The function after which the chat window's field at 0x63B2 is cleared.
        inline constexpr Function<Thiscall<void(GameAddress)>> kChatAfterFieldClear{{0x64600, 0x67A50}};
        inline constexpr Function<Cdecl<std::int32_t()>> kChatFontSize{{0xB3C60, 0xC5B20}};
        // SA:MP's own handlers of "fontsize" and "timestamp" (argument text).
        inline constexpr Function<Cdecl<void(GameAddress)>> kChatFontSizeCommand{{0x64AA0, 0x67F00}};
        inline constexpr Function<Cdecl<void(GameAddress)>> kChatTimestampCommand{{0x64B60, 0x67FC0}};

        // Command window
        inline constexpr Function<Thiscall<void(GameAddress)>> kCmdWindowOpen{{0x657E0, 0x68D10}};
        inline constexpr Function<Thiscall<void(GameAddress)>> kCmdWindowClose{{0x658E0, 0x68E10}};
        // Sends what the edit box holds: a command or a chat line.
        inline constexpr Function<Thiscall<void(GameAddress)>> kCmdWindowProcessInput{{0x65D30, 0x69260}};
        // On an edit box: set its text (ANSI text, select all).
        inline constexpr Function<Thiscall<void(GameAddress, GameAddress, bool)>> kEditBoxSetText{{0x80F60, 0x84E70}};
        // The command window's key handler (virtual key).
        inline constexpr Function<Cdecl<void(std::int32_t)>> kCmdWindowKeyHandler{{0x5D850, 0x60BF0}};
        // LRESULT WindowProcedure(HWND, UINT, WPARAM, LPARAM)
        inline constexpr Function<Stdcall<std::int32_t(GameAddress, std::uint32_t, std::uint32_t, std::int32_t)>>
            kWindowProcedure{{0x5DB40, 0x60EE0}};

        // Configuration file: read an int (name); write one (name, value, 0).
        inline constexpr Function<Thiscall<std::int32_t(GameAddress, GameAddress)>> kConfigReadInt{{0x62250, 0x656A0}};
        inline constexpr Function<Thiscall<std::int32_t(GameAddress, GameAddress, std::int32_t, std::int32_t)>>
            kConfigWriteInt{{0x624C0, 0x65910}};

        // Players: colour 0xRRGGBBAA of the local player, of a remote player.
        inline constexpr Function<Thiscall<std::uint32_t(GameAddress)>> kLocalPlayerColour{{0x3D70, 0x3D80}};
        inline constexpr Function<Thiscall<std::uint32_t(GameAddress)>> kRemotePlayerColour{{0x129F0, 0x15C00}};

        // Game object: cursor mode (mode, hide at once); let the player's
        // input in again.
        inline constexpr Function<Thiscall<void(GameAddress, std::int32_t, std::int32_t)>> kGameSetCursorMode{
            {0x9BD30, 0x9FFE0}};
        inline constexpr Function<Thiscall<void(GameAddress)>> kGameEnablePlayerInput{{0x9BC10, 0x9FEC0}};

        // Draws a text: (object, a value passed through, ANSI text, colour
        // 0xAARRGGBB, three values passed through). Name tags are drawn with it.
        using DrawText = Thiscall<void(GameAddress, GameAddress, GameAddress, std::uint32_t, std::int32_t,
                                       std::int32_t, std::int32_t)>;
        inline constexpr Function<DrawText> kDrawText{{0x686C0, 0x6C630}};

        // Returns an object (thiscall: an object and three further values)
        // with two 32-bit fields at 0x126 and 0x12A; the message translation
        // hooks it to set both.
        inline constexpr Function<Thiscall<GameAddress(GameAddress, GameAddress, GameAddress, GameAddress)>>
            kTranslatedObject{{0x647B0, 0x67C00}};

        // What SA:MP's window procedure calls with each message: the command
        // window's dialog (object, window, message, wParam, lParam); true when
        // the dialog took the message.
        using MessageHandler =
            Thiscall<bool(GameAddress, GameAddress, std::uint32_t, std::uint32_t, std::int32_t)>;
    }

    // Call sites in samp.dll's code that patches redirect.
    namespace sites
    {
        // The 5-byte call in the window-message handling through which the
        // chat input sees messages.
        inline constexpr CallSite<functions::MessageHandler> kWindowMessageCall{{0x5DC0A, 0x60FAA}};

        // In the name-tag drawing loop, where EDI holds the id of the player
        // whose tag is drawn next.
        inline constexpr Code kNametagPlayerId{{0x70DBB, 0x74CAB}};
        // The 5-byte call there that draws the tag's text (kDrawText).
        inline constexpr CallSite<functions::DrawText> kNametagTextCall{{0x70F96, 0x74E8A}};
    }

    // RakClientInterface's method table (the object first).
    namespace slots
    {
        // Send a stream (stream, priority, reliability, ordering channel).
        inline constexpr host::MethodSlot<Thiscall<bool(GameAddress, GameAddress, std::int32_t, std::int32_t, char)>>
            kSend{6};
        // The next received packet, or 0.
        inline constexpr host::MethodSlot<Thiscall<GameAddress(GameAddress)>> kReceive{8};
        // Frees a received packet.
        inline constexpr host::MethodSlot<Thiscall<void(GameAddress, GameAddress)>> kDeallocatePacket{9};
        inline constexpr host::MethodSlot<Thiscall<bool(GameAddress)>> kIsConnected{18};
        // Send an RPC (pointer to the RPC id, stream, priority, reliability,
        // ordering channel, shift timestamp).
        inline constexpr host::MethodSlot<
            Thiscall<bool(GameAddress, GameAddress, GameAddress, std::int32_t, std::int32_t, char, bool)>>
            kRpc{25};
    }

    // The object SA:MP's chat window holds at 0x11E: its slot 16 is called
    // with 0 before the chat is drawn.
    namespace chat_object_slots
    {
        inline constexpr host::MethodSlot<Thiscall<void(GameAddress, std::int32_t)>> kPrepare{16};
    }

    // RakPeer lies this many bytes before the RakClientInterface.
    constexpr std::uint32_t kRakPeerBeforeRakClient = 0xDDE;
}
