/*
 * Checks that the fixed addresses, per-build offsets, call signatures and structure mirrors used
 * to reach `game` and `samp` code match documented values, and that the accessor types built on
 * them read, write and call the right places. Address tables are compared row by row, and each
 * mismatch names its row. Signatures are checked by static_assert, so a wrong one fails the build.
 * The runtime tests first set up the simulated game memory with host::sim::MapGameMemory and
 * allocate a page. They then write through host::memory or a descriptor, read back through the
 * other, and free the page. Method slots and system functions are exercised against functions and
 * exports defined in the simulated code registry.
 */
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Public/PeImage.h"
#include "Host/Public/SampDescriptors.h"
#include "Host/Sim/SimModules.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/CodeRegistry.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace
{
    // One descriptor value beside its documented value; the name is streamed into the failure
    // message so a mismatch says which descriptor is off.
    struct AddressRow
    {
        const char* name;
        GameAddress actual;
        GameAddress documented;
    };

    // Uses EXPECT rather than ASSERT, so every mismatching row is reported in one run instead of
    // stopping at the first.
    void ExpectRows(std::initializer_list<AddressRow> rows)
    {
        for (const AddressRow& row : rows)
        {
            EXPECT_EQ(row.actual, row.documented) << row.name;
        }
    }

    // The last row compares a member offset rather than an address, carried in the same
    // GameAddress field of AddressRow.
    TEST(GameDescriptors, CarryTheDocumentedAddresses)
    {
        using namespace game;
        ExpectRows({
            {"WinMain", functions::kWinMain.address, 0x748710},
            {"frame routine", functions::kFrameRoutine.address, 0x53BEE0},
            {"RenderWare initialisation", functions::kInitialiseRenderWare.address, 0x5BD600},
            {"loading screen", functions::kLoadingScreenDraw.address, 0x58FF60},
            {"loading bar", functions::kLoadingBarDraw.address, 0x590370},
            {"player ped", functions::kFindPlayerPed.address, 0x56E210},
            {"image registration", functions::kAddImageToList.address, 0x407610},
            {"level file", functions::kLoadLevelFile.address, 0x5B9030},
            {"object line", functions::kLoadObjectLine.address, 0x5B3C60},
            {"vehicle line", functions::kLoadVehicleLine.address, 0x5B6F30},
            {"add ped model", functions::kAddPedModel.address, 0x4C67A0},
            {"model by name", functions::kGetModelInfoByName.address, 0x4C5940},
            {"texture dictionary", functions::kSetTexDictionary.address, 0x4C4B40},
            {"collision model", functions::kSetColModel.address, 0x4C4BC0},
            {"ped stat", functions::kGetPedStatType.address, 0x6088D0},
            {"race", functions::kGetRaceType.address, 0x5B6D40},
            {"unit conversion", functions::kHandlingConvertUnits.address, 0x6F5080},
            {"front-wheel drive", functions::kHasFrontWheelDrive.address, 0x6A0480},
            {"rear-wheel drive", functions::kHasRearWheelDrive.address, 0x6A04B0},
            {"siren", functions::kVehicleHasSiren.address, 0x6D8470},
            {"sound settings", functions::kGetSoundSettings.address, 0x4F5C10},
            {"car colours", functions::kLoadCarColours.address, 0x5B6890},
            {"car upgrades", functions::kLoadCarUpgrades.address, 0x5B65A0},
            {"kills", functions::kKillsByPlayer.address, 0x43D6E0},
            {"window creation call", sites::kCreateMainWindow.address, 0x7455D5},
            {"radar call 1", sites::kRadarDraw1.address, 0x58A823},
            {"radar call 2", sites::kRadarDraw2.address, 0x58AA25},
            {"track file call", sites::kReadTrackFile.address, 0x6F5616},
            {"camera creation call", sites::kCreateCamera.address, 0x5BD626},
            {"game state", data::kGameState.address, 0xC8D4C0},
            {"device", data::kD3DDevice.address, 0xC97C28},
            {"skeleton globals", data::kRsGlobal.address, 0xC17040},
            {"scene camera", data::kSceneCamera.address, 0xC1703C},
            {"model info table", data::kModelInfoPointers.address, 0xA9B0C8},
            {"sound settings table", data::kVehicleSoundSettings.address, 0x860AF0},
            {"menu manager", objects::kMenuManager, 0xBA6748},
            {"camera", objects::kCamera, 0xB6F028},
            {"user files words operand", operands::kUserFilesFolderWords, 0x74503A},
            {"user files text operand", operands::kUserFilesFolderText, 0x74503F},
            {"menu active (offset)", members::kMenuManagerMenuActive.offset, 0x5C},
        });
        // The playing state is checked as a plain number, next to the address of the state
        // variable it belongs to.
        EXPECT_EQ(data::kGameStatePlaying, 9u);
        EXPECT_EQ(data::kModelInfoPointers.count, 20000u);
        // 20000 four-byte entries.
        EXPECT_EQ(data::kModelInfoPointers.End() - data::kModelInfoPointers.address, 80000u);
        // At(2) is two entries past the start, so 72 bytes for two entries fixes each sound
        // settings entry at 36 bytes.
        EXPECT_EQ(data::kVehicleSoundSettings.At(2) - data::kVehicleSoundSettings.address, 72u);
    }

    // The signatures are the called code's: checked where the compiler sees them.
    using host::Cdecl;
    using host::Stdcall;
    using host::Thiscall;
    // Each Sig is compared with the exact wrapper type, so a change of calling convention, return
    // type or argument list fails compilation rather than a test run.
    static_assert(std::is_same_v<decltype(game::functions::kWinMain)::Sig,
                                 Stdcall<int(GameAddress, GameAddress, GameAddress, int)>>);
    static_assert(std::is_same_v<decltype(game::functions::kFrameRoutine)::Sig, Cdecl<void()>>);
    // Under Thiscall the first GameAddress is the object the method runs on; the MethodSlot test
    // below checks that the call passes it there.
    static_assert(std::is_same_v<decltype(game::functions::kHasFrontWheelDrive)::Sig,
                                 Thiscall<bool(GameAddress, std::uint32_t)>>);
    // The window creation call site calls what CreateWindowExA is: twelve
    // 32-bit arguments that the callee removes.
    static_assert(std::is_same_v<decltype(game::sites::kCreateMainWindow)::Sig, winapi::CreateWindowExA>);
    // Checks the convention the wrapper type reports about itself, not only that the two types are
    // the same.
    static_assert(winapi::CreateWindowExA::convention == host::Convention::Stdcall);
    static_assert(std::is_same_v<decltype(samp::functions::kWindowProcedure)::Sig,
                                 Stdcall<std::int32_t(GameAddress, std::uint32_t, std::uint32_t, std::int32_t)>>);
    // samp::PlayerId goes by value as the last argument; its layout in memory is checked in the
    // structure mirror test.
    static_assert(std::is_same_v<decltype(samp::functions::kRakPeerHandleRpcPacket)::Sig,
                                 Thiscall<bool(GameAddress, GameAddress, std::uint32_t, samp::PlayerId)>>);
    static_assert(std::is_same_v<decltype(samp::functions::kCmdWindowProcessInput)::Sig, Thiscall<void(GameAddress)>>);

    // One per-build descriptor with the value documented for build 0 and for build 1; actual is
    // indexed by build number.
    struct PerBuildRow
    {
        const char* name;
        samp::PerBuild actual;
        std::uint32_t build0;
        std::uint32_t build1;
    };

    TEST(SampDescriptors, CarryTheDocumentedOffsetsOfBothBuilds)
    {
        using namespace samp;
        const PerBuildRow rows[] = {
            {"pNetGame", globals::kNetGame.offsets, 0x21A0F8, 0x26E8DC},
            {"pChatWindow", globals::kChatWindow.offsets, 0x21A0E4, 0x26E8C8},
            {"pCmdWindow", globals::kCmdWindow.offsets, 0x21A0E8, 0x26E8CC},
            {"pDialog", globals::kDialog.offsets, 0x21A0B8, 0x26E898},
            {"pConfigFile", globals::kConfigFile.offsets, 0x21A0E0, 0x26E8C4},
            {"pGame", globals::kGame.offsets, 0x21A10C, 0x26E8F4},
            {"net game: RakClientInterface", members::kNetGameRakClient.offsets, 0x3C9, 0x2C},
            {"net game: pools", members::kNetGamePools.offsets, 0x3CD, 0x3DE},
            {"pools: player pool", members::kPoolsPlayerPool.offsets, 0x18, 0x8},
            {"player pool: largest id", members::kPlayerPoolLargestId.offsets, 0x0, 0x0},
            {"player pool: local record", members::kPlayerPoolLocal.offsets, 0x4, 0x2F14},
            {"player pool: slot in use", members::kPlayerPoolSlotInUse.offsets, 0xFDE, 0xFB4},
            {"player pool: remote record", members::kPlayerPoolRemote.offsets, 0x2E, 0x4},
            {"local: id", members::kLocalId.offsets, 0x0, 0x8},
            {"local: name", members::kLocalName.offsets, 0x6, 0xE},
            {"local: player", members::kLocalPlayer.offsets, 0x1E, 0x26},
            {"local: ping", members::kLocalPing.offsets, 0x22, 0x0},
            {"local: score", members::kLocalScore.offsets, 0x26, 0x4},
            {"remote: player", members::kRemotePlayer.offsets, 0x0, 0x0},
            {"remote: name", members::kRemoteName.offsets, 0xC, 0xC},
            {"remote: score", members::kRemoteScore.offsets, 0x24, 0x24},
            {"remote: ping", members::kRemotePing.offsets, 0x28, 0x4},
            {"remote player: SA:MP ped", members::kRemotePlayerSampPed.offsets, 0x0, 0x0},
            {"SA:MP ped: game ped", members::kSampPedGamePed.offsets, 0x2A4, 0x2A4},
            {"command window: input open", members::kCmdWindowInputOpen.offsets, 0x14E0, 0x14E0},
            {"command window: edit box", members::kCmdWindowEditBox.offsets, 0x8, 0x8},
            {"command window: dialog", members::kCmdWindowDialog.offsets, 0x4, 0x4},
            {"chat window: mode", members::kChatWindowMode.offsets, 0x8, 0x8},
            {"chat window: object", members::kChatWindowObject.offsets, 0x11E, 0x11E},
            {"chat window: field", members::kChatWindowField.offsets, 0x63B2, 0x63B2},
            {"dialog: active", members::kDialogActive.offsets, 0x28, 0x28},
            {"RakPeer: RPC packet", functions::kRakPeerHandleRpcPacket.offsets, 0x372F0, 0x3A6A0},
            {"create RakClientInterface", functions::kCreateRakClientInterface.offsets, 0x33DC0, 0x37170},
            {"chat: add entry", functions::kChatAddEntry.offsets, 0x64010, 0x67460},
            {"chat: record line", functions::kChatRecordLine.offsets, 0x63C00, 0x67050},
            {"chat: draw", functions::kChatDraw.offsets, 0x64230, 0x67680},
            {"chat: page up", functions::kChatPageUp.offsets, 0x63700, 0x66B50},
            {"chat: page down", functions::kChatPageDown.offsets, 0x63760, 0x66BB0},
            {"chat: field cleared after", functions::kChatAfterFieldClear.offsets, 0x64600, 0x67A50},
            {"chat: font size", functions::kChatFontSize.offsets, 0xB3C60, 0xC5B20},
            {"chat: fontsize command", functions::kChatFontSizeCommand.offsets, 0x64AA0, 0x67F00},
            {"chat: timestamp command", functions::kChatTimestampCommand.offsets, 0x64B60, 0x67FC0},
            {"command window: open", functions::kCmdWindowOpen.offsets, 0x657E0, 0x68D10},
            {"command window: close", functions::kCmdWindowClose.offsets, 0x658E0, 0x68E10},
            {"command window: process input", functions::kCmdWindowProcessInput.offsets, 0x65D30, 0x69260},
            {"edit box: set text", functions::kEditBoxSetText.offsets, 0x80F60, 0x84E70},
            {"command window: key handler", functions::kCmdWindowKeyHandler.offsets, 0x5D850, 0x60BF0},
            {"window procedure", functions::kWindowProcedure.offsets, 0x5DB40, 0x60EE0},
            {"config: read int", functions::kConfigReadInt.offsets, 0x62250, 0x656A0},
            {"config: write int", functions::kConfigWriteInt.offsets, 0x624C0, 0x65910},
            {"local player colour", functions::kLocalPlayerColour.offsets, 0x3D70, 0x3D80},
            {"remote player colour", functions::kRemotePlayerColour.offsets, 0x129F0, 0x15C00},
            {"game: cursor mode", functions::kGameSetCursorMode.offsets, 0x9BD30, 0x9FFE0},
            {"game: player input", functions::kGameEnablePlayerInput.offsets, 0x9BC10, 0x9FEC0},
            {"window-message call", sites::kWindowMessageCall.offsets, 0x5DC0A, 0x60FAA},
            {"translated object", functions::kTranslatedObject.offsets, 0x647B0, 0x67C00},
            {"translated object: first field", members::kTranslatedObjectFirstField.offsets, 0x126, 0x126},
            {"translated object: second field", members::kTranslatedObjectSecondField.offsets, 0x12A, 0x12A},
        };
        // The two builds are compared separately, so a failure shows which build's value is wrong
        // as well as which descriptor.
        for (const PerBuildRow& row : rows)
        {
            EXPECT_EQ(row.actual[0], row.build0) << row.name;
            EXPECT_EQ(row.actual[1], row.build1) << row.name;
        }
        // The global also carries its symbol name as text, which must match the name used for it
        // in the rows above.
        EXPECT_EQ(globals::kCmdWindow.name, "pCmdWindow");

        // Method table slot indices, listed in the same order as documentedSlots, which is
        // compared by position.
        const std::pair<const char*, std::uint32_t> slots[] = {
            {"send", slots::kSend.index},
            {"receive", slots::kReceive.index},
            {"free packet", slots::kDeallocatePacket.index},
            {"is connected", slots::kIsConnected.index},
            {"RPC", slots::kRpc.index},
        };
        const std::uint32_t documentedSlots[] = {6, 8, 9, 18, 25};
        for (std::size_t i = 0; i < std::size(slots); ++i)
        {
            EXPECT_EQ(slots[i].second, documentedSlots[i]) << slots[i].first;
        }
        EXPECT_EQ(kRakPeerBeforeRakClient, 0xDDEu);
    }

    TEST(SampDescriptors, ResolveAgainstTheModuleOfEachBuild)
    {
        // Both modules load at the same base and differ only in build number, so any difference in
        // resolved addresses comes from the per-build offsets.
        const samp::Module build0{0x10000000, 0};
        const samp::Module build1{0x10000000, 1};
        // A function resolves to base plus the build's offset: 0x10000000 + 0x5DB40 = 0x1005DB40
        // for build 0, and 0x10000000 + 0x60EE0 = 0x10060EE0 for build 1.
        EXPECT_EQ(samp::functions::kWindowProcedure.Resolve(build0).address, 0x1005DB40u);
        EXPECT_EQ(samp::functions::kWindowProcedure.Resolve(build1).address, 0x10060EE0u);
        // Globals follow the same rule: 0x10000000 + 0x26E8DC for build 1.
        EXPECT_EQ(samp::globals::kNetGame.Resolve(build1).address, 0x1026E8DCu);
        // Call sites also resolve to an absolute address, here 0x10000000 + 0x5DC0A.
        EXPECT_EQ(samp::sites::kWindowMessageCall.Resolve(build0).address, 0x1005DC0Au);
        // Members are offsets from their object, whatever the module's base.
        EXPECT_EQ(samp::members::kLocalName.Resolve(build1).offset, 0xEu);
        // Arrays by player id: four bytes an entry.
        EXPECT_EQ(samp::members::kPlayerPoolRemote.Resolve(build0).At(3).offset, 0x2Eu + 12u);
        // Without a recognised build there is nothing to resolve.
        EXPECT_THROW(samp::functions::kWindowProcedure.Resolve(samp::Module{0x10000000, -1}), std::out_of_range);
        // A build number past the two known ones throws the same way as -1, for members as well as
        // for functions.
        EXPECT_THROW(samp::members::kDialogActive.Resolve(samp::Module{0x10000000, 2}), std::out_of_range);
    }

    // The mirrors as the game lays them out, read back field by field at the
    // documented offsets.
    TEST(StructureMirrors, LieInMemoryAtTheDocumentedOffsets)
    {
        // Sets up the simulated game memory before anything is allocated; each test that touches
        // memory does this first.
        host::sim::MapGameMemory();
        // Each mirror below is written at the start of this one page, overwriting the previous
        // mirror, and is read back before the next is written.
        const GameAddress at = host::memory::Allocate(host::memory::kPageSize, host::memory::kReadWrite);
        ASSERT_NE(at, 0u);

        // Value-initialised, so unset fields are zero; only the set fields are read back, at +4,
        // +8 and +0x14.
        game::RsGlobal skeleton{};
        skeleton.maximumWidth = 1920;
        skeleton.maximumHeight = 1080;
        skeleton.platform = 0x00C0FFEE;
        host::memory::Write(at, skeleton);
        EXPECT_EQ(host::memory::Read<std::int32_t>(at + 4), 1920);
        EXPECT_EQ(host::memory::Read<std::int32_t>(at + 8), 1080);
        EXPECT_EQ(host::memory::Read<GameAddress>(at + 0x14), 0x00C0FFEEu);

        game::PsGlobal platform{};
        platform.window = 0x000B0010;
        host::memory::Write(at, platform);
        EXPECT_EQ(host::memory::Read<GameAddress>(at), 0x000B0010u);

        // The 32-bit value sits at offset 0 and the 16-bit value at +4, so the mirror has no gap
        // between them.
        samp::PlayerId sender{0x0100007F, 7777};
        host::memory::Write(at, sender);
        EXPECT_EQ(host::memory::Read<std::uint32_t>(at), 0x0100007Fu);
        EXPECT_EQ(host::memory::Read<std::uint16_t>(at + 4), 7777);

        pe::NtHeaders32 nt{};
        nt.optional.addressOfEntryPoint = 0xCC4D0;
        host::memory::Write(at, nt);
        // kEntryPoint reads 0x28 bytes into the NT headers, the same place where the mirror's
        // optional header field lands.
        EXPECT_EQ(pe::kEntryPoint.Read(at), 0xCC4D0u);
        EXPECT_EQ(pe::kEntryPoint.offset, 0x28u);
        // 0x3C is where the PE format's DOS header keeps the file offset of the NT headers.
        EXPECT_EQ(pe::kNtHeadersOffset.offset, 0x3Cu);

        host::memory::Free(at);
    }

    TEST(GameData, VariablesMembersAndTablesReadAndWriteTheirPlaces)
    {
        host::sim::MapGameMemory();
        const GameAddress object = host::memory::Allocate(host::memory::kPageSize, host::memory::kReadWrite);
        // A Member is only an offset; the object's address is passed to each Read, Write and
        // Address call.
        const host::Member<std::uint16_t> field{0x10};
        field.Write(object, 0xBEEF);
        EXPECT_EQ(host::memory::Read<std::uint16_t>(object + 0x10), 0xBEEF);
        EXPECT_EQ(field.Read(object), 0xBEEF);
        // At(2) steps over two uint16_t entries: 0x10 + 2 * 2 = 0x14.
        EXPECT_EQ(field.At(2).Address(object), object + 0x14);

        // A GameVariable holds its own address, so Read and Write take no object.
        const host::GameVariable<std::uint32_t> variable{object + 0x40};
        variable.Write(42);
        EXPECT_EQ(host::memory::Read<std::uint32_t>(object + 0x40), 42u);
        EXPECT_EQ(variable.Read(), 42u);

        // A table of four uint32_t entries starting at object + 0x100.
        const host::GameArray<std::uint32_t> table{object + 0x100, 4};
        table.Write(3, 7);
        // Entry 3 lands at 0x100 + 3 * 4 = 0x10C.
        EXPECT_EQ(host::memory::Read<std::uint32_t>(object + 0x10C), 7u);
        EXPECT_EQ(table.Read(3), 7u);
        // End is one past the last entry: 0x100 + 4 * 4 = 0x110.
        EXPECT_EQ(table.End(), object + 0x110);
        host::memory::Free(object);
    }

    TEST(MethodSlot, CallsTheEntryOfTheObjectsMethodTable)
    {
        using Method = host::Thiscall<std::int32_t(GameAddress, std::int32_t)>;
        host::sim::MapGameMemory();
        const GameAddress object = host::memory::Allocate(host::memory::kPageSize, host::memory::kReadWrite);
        const GameAddress table = object + 0x100;
        // The object's first word points to its method table, and MethodSlot follows this word to
        // find entries.
        host::memory::Write<GameAddress>(object, table);
        // Slots 0 and 2 hold different methods; slot 2 must be the one called.
        host::sim::DefineFunction<Method>(0x401400, [](GameAddress, std::int32_t) { return -1; });
        // Captures object to check that the call passes the object itself as the first argument.
        host::sim::DefineFunction<Method>(0x401410, [object](GameAddress self, std::int32_t value) {
            EXPECT_EQ(self, object);
            return value * 2;
        });
        host::memory::Write<GameAddress>(table, 0x401400);
        // Slot 2 sits 2 * 4 bytes into the table; slot 1 is not used by this test.
        host::memory::Write<GameAddress>(table + 8, 0x401410);

        const host::MethodSlot<Method> slot{2};
        EXPECT_EQ(slot.EntryAddress(object), table + 8);
        EXPECT_EQ(slot.Read(object).address, 0x401410u);
        // Call reads entry 2 and calls it with the object, so 21 comes back doubled.
        EXPECT_EQ(slot.Call(object, 21), 42);
        // CallMethod takes the slot index at call time; slot 0 reaches the first function, which
        // returns -1 whatever it is given.
        EXPECT_EQ(host::code::CallMethod<Method>(object, 0, 21), -1);
        host::memory::Free(object);
    }

    TEST(SystemFunction, ResolvesThroughTheModulesExportsOrNotAtAll)
    {
        using Probe = host::Stdcall<std::int32_t()>;
        host::sim::MapGameMemory();
        // Registers a module with one export whose address is backed by a simulated function
        // returning 7.
        host::sim::AddModule(u"descriptor-probe.dll", 0x31000000, 0x1000, "descriptor-probe.dll");
        host::sim::AddExport(0x31000000, "Probe", 0x401420);
        host::sim::DefineFunction<Probe>(0x401420, [] { return 7; });

        // The module name differs in case from the registered one, so a successful Resolve shows
        // that module names match regardless of case.
        const host::SystemFunction<Probe> probe{u"DESCRIPTOR-PROBE.dll", "Probe"};
        // Resolve gives a result testable as a bool and is called again below rather than kept.
        ASSERT_TRUE(probe.Resolve());
        EXPECT_EQ(probe.Resolve()->Call(), 7);
        // An unknown export in a known module and a known export in an unknown module both give an
        // empty result rather than throwing.
        EXPECT_FALSE((host::SystemFunction<Probe>{u"descriptor-probe.dll", "Missing"}.Resolve()));
        EXPECT_FALSE((host::SystemFunction<Probe>{u"no-such-module.dll", "Probe"}.Resolve()));
    }
}
