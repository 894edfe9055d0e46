#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/Signature.h"

#include <cstdint>
#include <string>
#include <variant>

// Small pieces of code the game's handling code jumps to where the client's
// larger handling table replaces the game's own: each moves values between
// the game's registers, its stack and the client's functions, then continues
// at a fixed place of the game's code. Every piece is described once here.
// The Windows host places it as x86 code (Host/Kit/HandlingStubCode); the
// simulated host, which runs no machine code, registers a C++ stand-in with
// the same effect on registers and memory, run by the simulated game where it
// meets the jump to it.
//
// The client's functions a stub calls are cdecl (the stub removes the
// arguments); the stub keeps every register it is not said to change.
namespace host::handling_stubs
{
    // In the order of their x86 encoding.
    enum class Register : std::uint8_t
    {
        Eax,
        Ecx,
        Edx,
        Ebx,
        Esp,
        Ebp,
        Esi,
        Edi,
    };

    // The client's functions stubs call.
    // A record of a handling id: GameAddress (std::uint32_t id).
    using RecordOfId = Cdecl<GameAddress(std::uint32_t)>;
    // The entry or record a section of the handling file gives a name:
    // GameAddress (manager, name, section).
    using SectionRecord = Cdecl<GameAddress(GameAddress, GameAddress, std::uint32_t)>;
    // The end of the handling file: void (manager).
    using FileEnd = Cdecl<void(GameAddress)>;

    // ECX := the 32-bit value at `slot`.
    struct LoadEcx
    {
        GameAddress slot = 0;
        GameAddress continuation = 0;
    };

    // With the vehicle in ESI: drops `stackDrop` bytes from the stack, takes
    // the id from the 32-bit stack slot `idSlot` bytes above the stack
    // pointer, stores record(id) at the vehicle's `recordField` and the entry
    // address (the 32-bit value at `tableSlot` + `entriesOffset` + id x
    // `entrySize`) at its `entryField`; ECX := the entry, EDX := the id.
    struct VehicleRecords
    {
        std::uint32_t stackDrop = 0;
        std::uint32_t idSlot = 0;
        GameAddress record = 0; // RecordOfId
        GameAddress tableSlot = 0;
        std::uint32_t entriesOffset = 0;
        std::uint32_t entrySize = 0;
        std::uint32_t recordField = 0;
        std::uint32_t entryField = 0;
        GameAddress continuation = 0;
    };

    // ECX := record(the 16-bit id at `idField` of the object in EBP).
    struct RecordOfObject
    {
        std::uint32_t idField = 0;
        GameAddress record = 0; // RecordOfId
        GameAddress continuation = 0;
    };

    // A function's first instructions, moved: reserves `reserve` bytes of
    // stack, pushes EBP and ESI, and stores ECX in the stack slot `ecxSlot`
    // bytes above the stack pointer.
    struct FrameEntry
    {
        std::uint32_t reserve = 0;
        std::uint32_t ecxSlot = 0;
        GameAddress continuation = 0;
    };

    // `output` := section(EDI, EAX, `section`): the manager is in EDI, the
    // section's name in EAX.
    struct SectionStart
    {
        GameAddress sectionRecord = 0; // SectionRecord
        std::uint32_t section = 0;
        Register output = Register::Esi;
        GameAddress continuation = 0;
    };

    // fileEnd(the stack slot `managerSlot` bytes above the stack pointer);
    // then pushes the 32-bit value `pushSlot` bytes above the stack pointer.
    struct FileEndCall
    {
        GameAddress fileEnd = 0; // FileEnd
        std::uint32_t managerSlot = 0;
        std::uint32_t pushSlot = 0;
        GameAddress continuation = 0;
    };

    // Continues at `equal` when the text at `nameField` of the object in ECX
    // is exactly `name` (the byte after it 0; a name of `nameLength`
    // characters need no terminator), else at `different`.
    struct NameIs
    {
        std::uint32_t nameField = 0;
        std::uint32_t nameLength = 0;
        std::string name;
        GameAddress equal = 0;
        GameAddress different = 0;
    };

    // Continues at `present` when the 32-bit value at `field` of the object
    // in ECX is not 0, else at `absent`.
    struct FieldSet
    {
        std::uint32_t field = 0;
        GameAddress present = 0;
        GameAddress absent = 0;
    };

    using Stub = std::variant<LoadEcx, VehicleRecords, RecordOfObject, FrameEntry, SectionStart, FileEndCall, NameIs,
                              FieldSet>;

    // Places the stub where the game can run it: its address, or 0 when it
    // cannot be placed.
    GameAddress Place(const Stub& stub);

    // Simulated host: the registers a stand-in is entered with and leaves
    // with; `eip` is where the game continues.
    struct Registers
    {
        std::uint32_t eax = 0, ecx = 0, edx = 0, ebx = 0, esp = 0, ebp = 0, esi = 0, edi = 0;
        GameAddress eip = 0;
    };
    using StandIn = Cdecl<Registers(Registers)>;

    inline std::uint32_t& RegisterIn(Registers& r, Register reg)
    {
        switch (reg)
        {
        case Register::Eax:
            return r.eax;
        case Register::Ecx:
            return r.ecx;
        case Register::Edx:
            return r.edx;
        case Register::Ebx:
            return r.ebx;
        case Register::Esp:
            return r.esp;
        case Register::Ebp:
            return r.ebp;
        case Register::Esi:
            return r.esi;
        default:
            return r.edi;
        }
    }
}
