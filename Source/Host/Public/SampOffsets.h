/*
 * Names each samp.dll offset the client uses as a bare pair of 32-bit values, build 0 first,
 * grouped by what the offset is measured from. Globals and functions are offsets from the module's
 * base, members are offsets from the start of the object that holds them, and slots are positions
 * in RakClientInterface's method table, the same in both builds. A caller picks the pair's value
 * with the build index from kBuilds. For example, the net-game global in build 1 of a module
 * loaded at base B lies at B + 0x26E8DC.
 */
#pragma once

#include "Host/Public/GameAddress.h"

#include <array>
#include <cstdint>
#include <string_view>

// Offsets into samp.dll for the two recognised builds. Every samp.dll offset
// the client uses is named here, once, as a pair indexed by the build.
namespace samp
{
    struct Build
    {
        GameAddress entryPoint; // the entry-point field of the PE optional header
        // Equals the entry's position in kBuilds and is the index each PerBuild here is read with.
        int index;
        std::string_view name;
    };

    inline constexpr std::array<Build, 2> kBuilds = {{
        {0x31DF13, 0, "0.3.7"},
        {0xCC4D0, 1, "0.3.7-R3-1"},
    }};

    // A value for build 0 and build 1.
    struct PerBuild
    {
        std::uint32_t values[2];

        constexpr std::uint32_t operator[](int build) const
        {
            // The build must be 0 or 1; nothing here checks it.
            return values[build];
        }
    };

    // Globals (pointers to SA:MP objects, null until created)
    namespace globals
    {
        constexpr PerBuild kNetGame{{0x21A0F8, 0x26E8DC}};
        constexpr PerBuild kChatWindow{{0x21A0E4, 0x26E8C8}};
        constexpr PerBuild kCmdWindow{{0x21A0E8, 0x26E8CC}};
        constexpr PerBuild kDialog{{0x21A0B8, 0x26E898}};
        constexpr PerBuild kConfigFile{{0x21A0E0, 0x26E8C4}};
        constexpr PerBuild kGame{{0x21A10C, 0x26E8F4}};
    }

    // Members of SA:MP objects
    namespace members
    {
        constexpr PerBuild kNetGameRakClient{{0x3C9, 0x2C}};
        constexpr PerBuild kNetGamePools{{0x3CD, 0x3DE}};
        constexpr PerBuild kPoolsPlayerPool{{0x18, 0x8}};
        constexpr PerBuild kPlayerPoolLargestId{{0x0, 0x0}};
        // Start of the local player's record inside the player pool; kLocalId through kLocalScore
        // are offsets within that record.
        constexpr PerBuild kPlayerPoolLocal{{0x4, 0x2F14}};
        constexpr PerBuild kLocalId{{0x0, 0x8}};
        constexpr PerBuild kLocalName{{0x6, 0xE}};
        constexpr PerBuild kLocalPlayer{{0x1E, 0x26}};
        constexpr PerBuild kLocalPing{{0x22, 0x0}};
        constexpr PerBuild kLocalScore{{0x26, 0x4}};
        // Per-player-id array of 4-byte entries: the entry for id 3 in build 0 is at 0xFDE + 3 × 4
        // = 0xFEA from the pool.
        constexpr PerBuild kPlayerPoolSlotInUse{{0xFDE, 0xFB4}};
        constexpr PerBuild kPlayerPoolRemote{{0x2E, 0x4}};
        constexpr PerBuild kRemotePlayer{{0x0, 0x0}};
        constexpr PerBuild kRemoteName{{0xC, 0xC}};
        constexpr PerBuild kRemoteScore{{0x24, 0x24}};
        constexpr PerBuild kRemotePing{{0x28, 0x4}};
        constexpr PerBuild kRemotePlayerSampPed{{0x0, 0x0}};
        constexpr PerBuild kSampPedGamePed{{0x2A4, 0x2A4}};
        constexpr PerBuild kCmdWindowInputOpen{{0x14E0, 0x14E0}};
        constexpr PerBuild kCmdWindowEditBox{{0x8, 0x8}};
        constexpr PerBuild kCmdWindowDialog{{0x4, 0x4}};
        constexpr PerBuild kChatWindowMode{{0x8, 0x8}};
        constexpr PerBuild kChatWindowObject{{0x11E, 0x11E}};
        // The chat window's field that SA:MP clears after kChatAfterFieldClear runs.
        constexpr PerBuild kChatWindowField{{0x63B2, 0x63B2}};
        constexpr PerBuild kDialogActive{{0x28, 0x28}};
    }

    // Functions
    namespace functions
    {
        constexpr PerBuild kRakPeerHandleRpcPacket{{0x372F0, 0x3A6A0}};
        constexpr PerBuild kCreateRakClientInterface{{0x33DC0, 0x37170}};
        constexpr PerBuild kChatAddEntry{{0x64010, 0x67460}};
        constexpr PerBuild kChatRecordLine{{0x63C00, 0x67050}};
        constexpr PerBuild kChatDraw{{0x64230, 0x67680}};
        constexpr PerBuild kChatPageUp{{0x63700, 0x66B50}};
        constexpr PerBuild kChatPageDown{{0x63760, 0x66BB0}};
        constexpr PerBuild kChatAfterFieldClear{{0x64600, 0x67A50}};
        constexpr PerBuild kChatFontSize{{0xB3C60, 0xC5B20}};
        constexpr PerBuild kChatFontSizeCommand{{0x64AA0, 0x67F00}};
        constexpr PerBuild kChatTimestampCommand{{0x64B60, 0x67FC0}};
        constexpr PerBuild kCmdWindowOpen{{0x657E0, 0x68D10}};
        constexpr PerBuild kCmdWindowClose{{0x658E0, 0x68E10}};
        constexpr PerBuild kCmdWindowProcessInput{{0x65D30, 0x69260}};
        constexpr PerBuild kEditBoxSetText{{0x80F60, 0x84E70}};
        constexpr PerBuild kCmdWindowKeyHandler{{0x5D850, 0x60BF0}};
        // The address of a 5-byte call instruction inside SA:MP's window-message handling, not the
        // start of a function.
        constexpr PerBuild kWindowMessageCallSite{{0x5DC0A, 0x60FAA}};
        constexpr PerBuild kConfigReadInt{{0x62250, 0x656A0}};
        constexpr PerBuild kConfigWriteInt{{0x624C0, 0x65910}};
        constexpr PerBuild kLocalPlayerColour{{0x3D70, 0x3D80}};
        constexpr PerBuild kRemotePlayerColour{{0x129F0, 0x15C00}};
        constexpr PerBuild kGameSetCursorMode{{0x9BD30, 0x9FFE0}};
        constexpr PerBuild kGameEnablePlayerInput{{0x9BC10, 0x9FEC0}};
        constexpr PerBuild kWindowProcedure{{0x5DB40, 0x60EE0}};
    }

    // RakClientInterface method-table slots
    namespace slots
    {
        // Method-table slot numbers are the same for both builds, so they are single values rather
        // than pairs.
        constexpr std::uint32_t kSend = 6;
        constexpr std::uint32_t kReceive = 8;
        constexpr std::uint32_t kDeallocatePacket = 9;
        constexpr std::uint32_t kIsConnected = 18;
        constexpr std::uint32_t kRpc = 25;
    }

    // RakPeer's address is the RakClientInterface's address minus 0xDDE: a RakClientInterface at
    // 0x5000 gives a RakPeer at 0x4222.
    constexpr std::uint32_t kRakPeerBeforeRakClient = 0xDDE;
}
