#include "Host/Public/HandlingStubs.h"

#include "Host/Public/Code.h"
#include "Host/Public/Memory.h"

#include <algorithm>
#include <functional>
#include <string>
#include <variant>

// The stand-ins do to the registers and the game's memory what the x86 code
// of Host/Kit/HandlingStubCode does; the emulator tests of that code and the
// tests of the simulated game's handling reader hold the two together.
namespace host::handling_stubs
{
    namespace
    {
        void PushValue(Registers& r, std::uint32_t value)
        {
            r.esp -= 4;
            memory::Write(r.esp, value);
        }

        Registers Run(const LoadEcx& stub, Registers r)
        {
            r.ecx = memory::Read<std::uint32_t>(stub.slot);
            r.eip = stub.continuation;
            return r;
        }

        // The stack drop comes first, so idSlot counts from the lowered esp. Example entry: table
        // pointer 0x1000, entriesOffset 8, id 3, entrySize 0x20 gives 0x1000 + 8 + 0x60 = 0x1068.
        // That value is written to the record, left in ecx, and the id is left in edx.
        Registers Run(const VehicleRecords& stub, Registers r)
        {
            r.esp += stub.stackDrop;
            const auto id = memory::Read<std::uint32_t>(r.esp + stub.idSlot);
            memory::Write(r.esi + stub.recordField, code::Call<RecordOfId>(stub.record, id));
            const GameAddress entry =
                memory::Read<GameAddress>(stub.tableSlot) + stub.entriesOffset + id * stub.entrySize;
            memory::Write(r.esi + stub.entryField, entry);
            r.ecx = entry;
            r.edx = id;
            r.eip = stub.continuation;
            return r;
        }

        Registers Run(const RecordOfObject& stub, Registers r)
        {
            // The id field is 16 bits wide and is widened to 32 bits before the call.
            const std::uint32_t id = memory::Read<std::uint16_t>(r.ebp + stub.idField);
            r.ecx = code::Call<RecordOfId>(stub.record, id);
            r.eip = stub.continuation;
            return r;
        }

        // ecxSlot counts from esp after the reserve and both pushes, so a change to the push order
        // moves where ecx lands.
        Registers Run(const FrameEntry& stub, Registers r)
        {
            r.esp -= stub.reserve;
            PushValue(r, r.ebp);
            PushValue(r, r.esi);
            memory::Write(r.esp + stub.ecxSlot, r.ecx);
            r.eip = stub.continuation;
            return r;
        }

        Registers Run(const SectionStart& stub, Registers r)
        {
            RegisterIn(r, stub.output) = code::Call<SectionRecord>(stub.sectionRecord, r.edi, r.eax, stub.section);
            r.eip = stub.continuation;
            return r;
        }

        Registers Run(const FileEndCall& stub, Registers r)
        {
            // Both stack slots count from esp as it was before the push, because the push comes
            // after the read.
            code::Call<FileEnd>(stub.fileEnd, memory::Read<GameAddress>(r.esp + stub.managerSlot));
            PushValue(r, memory::Read<std::uint32_t>(r.esp + stub.pushSlot));
            r.eip = stub.continuation;
            return r;
        }

        Registers Run(const NameIs& stub, Registers r)
        {
            // The in-memory name is read as exactly nameLength bytes, so it may hold no
            // terminator.
            std::string field(stub.nameLength, '\0');
            memory::ReadBytes(r.ecx + stub.nameField, field.data(), field.size());
            std::string wanted = stub.name;
            wanted.resize(stub.nameLength, '\0');
            // At most the name plus its terminator is compared, capped at nameLength. Name "car"
            // with nameLength 8 compares 4 bytes, so the field must begin "car\0". A 10-character
            // name with nameLength 8 compares only its first 8 characters.
            const std::size_t compared = std::min<std::size_t>(stub.name.size() + 1, stub.nameLength);
            r.eip = field.compare(0, compared, wanted, 0, compared) == 0 ? stub.equal : stub.different;
            return r;
        }

        Registers Run(const FieldSet& stub, Registers r)
        {
            // Any nonzero dword at ecx + field goes to present.
            r.eip = memory::Read<std::uint32_t>(r.ecx + stub.field) != 0 ? stub.present : stub.absent;
            return r;
        }
    }

    GameAddress Place(const Stub& stub)
    {
        const auto standIn = [stub](Registers registers) {
            return std::visit([&](const auto& described) { return Run(described, registers); }, stub);
        };
        return code::detail::Register(SignatureId<StandIn>(), std::function<StandIn::Function>(standIn));
    }
}
