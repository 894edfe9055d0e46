/*
 * Assembles the small x86-32 stubs that handling_stubs describes, with one Build overload per stub
 * kind, chosen by std::visit. Every stub is emitted at origin 0 and leaves through push imm32;
 * ret, an absolute transfer, so the bytes run wherever they are copied. NameIs uses relative
 * branches, but they stay inside the stub. Calls into the client go through CallAligned, which
 * realigns the stack, pushes cdecl arguments and restores ESP from EBP, so each stub saves only
 * the registers its caller still needs.
 */
#include "Host/Kit/HandlingStubCode.h"

#include "Host/Kit/CodeEmitter.h"

#include <stdexcept>

namespace
{
    namespace stubs = host::handling_stubs;
    using stubs::Register;

    constexpr std::uint8_t kJumpIfNotEqual = 0x5;

    std::uint8_t Code(Register reg)
    {
        // The enumerator's value is placed directly into opcode and ModRM register fields, so the
        // enumerators must carry the x86 register numbers.
        return static_cast<std::uint8_t>(reg);
    }

    // push imm32; ret
    void Continue(kit::CodeEmitter& e, std::uint32_t target)
    {
        // An absolute jump needing no register and no displacement, six bytes long (68 imm32 then
        // C3); NameIs and FieldSet rely on that length.
        e.PushImm32(target);
        e.Ret(0);
    }

    void Push(kit::CodeEmitter& e, Register reg)
    {
        e.Bytes({static_cast<std::uint8_t>(0x50 + Code(reg))});
    }

    void Pop(kit::CodeEmitter& e, Register reg)
    {
        e.Bytes({static_cast<std::uint8_t>(0x58 + Code(reg))});
    }

    // mov reg, [esp+slot]
    void LoadStackSlot(kit::CodeEmitter& e, Register reg, std::uint32_t slot)
    {
        // ModRM mod 10 with r/m 100, followed by SIB 0x24, addresses [esp+disp32]; the loaded
        // register goes in bits 3 to 5.
        e.Bytes({0x8B, static_cast<std::uint8_t>(0x84 | Code(reg) << 3), 0x24});
        e.Imm32(slot);
    }

    // mov [base+field], source
    void StoreField(kit::CodeEmitter& e, Register base, std::uint32_t field, Register source)
    {
        e.Bytes({0x89, static_cast<std::uint8_t>(0x80 | Code(source) << 3 | Code(base))});
        e.Imm32(field);
    }

    // mov destination, source
    void Move(kit::CodeEmitter& e, Register destination, Register source)
    {
        e.Bytes({0x89, static_cast<std::uint8_t>(0xC0 | Code(source) << 3 | Code(destination))});
    }

    // mov ecx, [slot]
    void LoadEcxFrom(kit::CodeEmitter& e, std::uint32_t slot)
    {
        e.Bytes({0x8B, 0x0D});
        e.Imm32(slot);
    }

    struct Argument
    {
        // Either a register to push or an immediate to push; `reg` is ignored for immediates and
        // `value` for registers.
        bool immediate = false;
        Register reg = Register::Eax;
        std::uint32_t value = 0;
    };

    Argument In(Register reg)
    {
        return {false, reg, 0};
    }
    Argument Value(std::uint32_t value)
    {
        return {true, Register::Eax, value};
    }

    // A cdecl call of `function` with `arguments` (first argument first) on a
    // 16-byte aligned stack. EBP is kept on the stack meanwhile, so neither it
    // nor ESP may be an argument. Leaves the result in EAX; ECX and EDX are
    // the callee's.
    void CallAligned(kit::CodeEmitter& e, std::uint32_t function, std::initializer_list<Argument> arguments)
    {
        for (const Argument& argument : arguments)
        {
            // EBP is overwritten with the saved ESP, and ESP is realigned before the pushes, so
            // either one would be pushed with the wrong value.
            if (!argument.immediate && (argument.reg == Register::Ebp || argument.reg == Register::Esp))
            {
                throw std::logic_error("a stub cannot pass EBP or ESP to the client");
            }
        }
        // The entry ESP is kept in EBP across the call, so a single mov esp, ebp undoes both the
        // alignment and the cdecl arguments.
        e.Bytes({
            0x55,             // push ebp
            0x89, 0xE5,       // mov ebp, esp
            0x83, 0xE4, 0xF0, // and esp, -16
        });
        // Padding so that ESP is 16-byte aligned after the arguments are pushed: one argument
        // gives (16 - 4) % 16 = 12, three give 4, and four give 0.
        const auto pad = static_cast<std::uint8_t>((16 - 4 * arguments.size() % 16) % 16);
        if (pad != 0)
        {
            e.Bytes({0x83, 0xEC, pad}); // sub esp, pad
        }
        // Pushed last to first, so the first argument ends up at the lowest address, as cdecl
        // expects.
        for (auto argument = std::rbegin(arguments); argument != std::rend(arguments); ++argument)
        {
            if (argument->immediate)
            {
                e.PushImm32(argument->value);
            }
            else
            {
                Push(e, argument->reg);
            }
        }
        // Calling through EAX keeps the call absolute, so the stub needs no knowledge of its own
        // address; the register arguments were already pushed by then.
        e.Bytes({0xB8}); // mov eax, function
        e.Imm32(function);
        e.Bytes({
            0xFF, 0xD0, // call eax
            0x89, 0xEC, // mov esp, ebp
            0x5D,       // pop ebp
        });
    }

    std::vector<std::uint8_t> Build(const stubs::LoadEcx& stub)
    {
        kit::CodeEmitter e(0);
        LoadEcxFrom(e, stub.slot);
        Continue(e, stub.continuation);
        return e.Take();
    }

    std::vector<std::uint8_t> Build(const stubs::VehicleRecords& stub)
    {
        kit::CodeEmitter e(0);
        // The stack drop comes first, then EAX is saved, so the id slot is now 4 bytes further
        // away, hence idSlot + 4.
        e.Bytes({0x81, 0xC4}); // add esp, stackDrop
        e.Imm32(stub.stackDrop);
        Push(e, Register::Eax);
        LoadStackSlot(e, Register::Eax, stub.idSlot + 4);
        CallAligned(e, stub.record, {In(Register::Eax)});
        StoreField(e, Register::Esi, stub.recordField, Register::Eax);
        LoadStackSlot(e, Register::Edx, stub.idSlot + 4);
        // The entry address is table + id * entrySize + entriesOffset; the id is reloaded because
        // EDX may have been changed by the call.
        e.Bytes({0x69, 0xC2}); // imul eax, edx, entrySize
        e.Imm32(stub.entrySize);
        LoadEcxFrom(e, stub.tableSlot);
        e.Bytes({0x8D, 0x8C, 0x01}); // lea ecx, [ecx+eax+entriesOffset]
        e.Imm32(stub.entriesOffset);
        StoreField(e, Register::Esi, stub.entryField, Register::Ecx);
        Pop(e, Register::Eax);
        Continue(e, stub.continuation);
        return e.Take();
    }

    std::vector<std::uint8_t> Build(const stubs::RecordOfObject& stub)
    {
        kit::CodeEmitter e(0);
        // EAX and EDX are saved around the call; ECX is not, since it receives the result.
        Push(e, Register::Eax);
        Push(e, Register::Edx);
        // The 16-bit id is zero-extended from the object at EBP, read before CallAligned reuses
        // EBP.
        e.Bytes({0x0F, 0xB7, 0x85}); // movzx eax, word [ebp+idField]
        e.Imm32(stub.idField);
        CallAligned(e, stub.record, {In(Register::Eax)});
        Move(e, Register::Ecx, Register::Eax);
        Pop(e, Register::Edx);
        Pop(e, Register::Eax);
        Continue(e, stub.continuation);
        return e.Take();
    }

    std::vector<std::uint8_t> Build(const stubs::FrameEntry& stub)
    {
        kit::CodeEmitter e(0);
        // Reserves `reserve` bytes, pushes EBP and ESI, then stores ECX at ecxSlot measured from
        // ESP after those pushes.
        e.Bytes({0x81, 0xEC}); // sub esp, reserve
        e.Imm32(stub.reserve);
        Push(e, Register::Ebp);
        Push(e, Register::Esi);
        e.Bytes({0x89, 0x8C, 0x24}); // mov [esp+ecxSlot], ecx
        e.Imm32(stub.ecxSlot);
        Continue(e, stub.continuation);
        return e.Take();
    }

    std::vector<std::uint8_t> Build(const stubs::SectionStart& stub)
    {
        if (stub.output == Register::Esp)
        {
            throw std::logic_error("a section stub cannot leave its record in ESP");
        }
        // Of EAX, ECX and EDX, the output register alone is left unsaved, so it keeps the result
        // and the other two come back unchanged.
        std::vector<Register> kept;
        for (Register reg : {Register::Eax, Register::Ecx, Register::Edx})
        {
            if (reg != stub.output)
            {
                kept.push_back(reg);
            }
        }
        kit::CodeEmitter e(0);
        for (Register reg : kept)
        {
            Push(e, reg);
        }
        // The client receives EDI, EAX and the section number in that order; EAX is pushed before
        // the call overwrites it.
        CallAligned(e, stub.sectionRecord, {In(Register::Edi), In(Register::Eax), Value(stub.section)});
        Move(e, stub.output, Register::Eax);
        for (auto reg = kept.rbegin(); reg != kept.rend(); ++reg)
        {
            Pop(e, *reg);
        }
        Continue(e, stub.continuation);
        return e.Take();
    }

    std::vector<std::uint8_t> Build(const stubs::FileEndCall& stub)
    {
        constexpr std::uint32_t kKeptBytes = 12;
        kit::CodeEmitter e(0);
        Push(e, Register::Eax);
        Push(e, Register::Ecx);
        Push(e, Register::Edx);
        // Three registers were pushed, so the manager slot is 12 bytes further from ESP.
        LoadStackSlot(e, Register::Eax, stub.managerSlot + kKeptBytes);
        CallAligned(e, stub.fileEnd, {In(Register::Eax)});
        Pop(e, Register::Edx);
        Pop(e, Register::Ecx);
        Pop(e, Register::Eax);
        // After the pops, ESP is back where it was on entry, so pushSlot counts from the stub's
        // entry stack.
        e.Bytes({0xFF, 0xB4, 0x24}); // push dword [esp+pushSlot]
        e.Imm32(stub.pushSlot);
        Continue(e, stub.continuation);
        return e.Take();
    }

    std::vector<std::uint8_t> Build(const stubs::NameIs& stub)
    {
        if (stub.name.size() > stub.nameLength)
        {
            throw std::logic_error("the name does not fit its field");
        }
        // The characters, and the terminator when the field has room for it.
        std::string wanted = stub.name;
        // A name shorter than its field must also end there: comparing the terminator keeps "car"
        // from matching "cart". A name that fills the field exactly has no terminator compared.
        if (wanted.size() < stub.nameLength)
        {
            wanted.push_back('\0');
        }
        constexpr std::uint32_t kContinueLength = 6;
        const auto emit = [&](std::uint32_t different) {
            kit::CodeEmitter e(0);
            std::uint32_t at = 0;
            // Whole dwords first, then single bytes: a 6-byte wanted string is one dword compare
            // and two byte compares, each followed by a jne to `different`.
            for (; at + 4 <= wanted.size(); at += 4)
            {
                e.Bytes({0x81, 0xB9}); // cmp dword [ecx+field], imm32
                e.Imm32(stub.nameField + at);
                e.Bytes({static_cast<std::uint8_t>(wanted[at]), static_cast<std::uint8_t>(wanted[at + 1]),
                         static_cast<std::uint8_t>(wanted[at + 2]), static_cast<std::uint8_t>(wanted[at + 3])});
                e.JccTo(kJumpIfNotEqual, different);
            }
            for (; at < wanted.size(); ++at)
            {
                e.Bytes({0x80, 0xB9}); // cmp byte [ecx+field], imm8
                e.Imm32(stub.nameField + at);
                e.Bytes({static_cast<std::uint8_t>(wanted[at])});
                e.JccTo(kJumpIfNotEqual, different);
            }
            // A full match falls into the equal continuation; the different continuation is the
            // last six bytes.
            Continue(e, stub.equal);
            Continue(e, stub.different);
            return e.Take();
        };
        // The branches are relative within the stub; the second pass knows
        // where the last continuation starts.
        const auto size = static_cast<std::uint32_t>(emit(0).size());
        return emit(size - kContinueLength);
    }

    std::vector<std::uint8_t> Build(const stubs::FieldSet& stub)
    {
        kit::CodeEmitter e(0);
        e.Bytes({0x83, 0xB9}); // cmp dword [ecx+field], 0
        e.Imm32(stub.field);
        // When the field is zero, je skips the six bytes of the present continuation and lands on
        // the absent one.
        e.Bytes({0x00, 0x74, 0x06}); // je over the next continuation
        Continue(e, stub.present);
        Continue(e, stub.absent);
        return e.Take();
    }
}

std::vector<std::uint8_t> kit::BuildHandlingStub(const host::handling_stubs::Stub& stub)
{
    // std::visit picks the Build overload for the stub's kind; a kind without an overload fails to
    // compile.
    return std::visit([](const auto& described) { return Build(described); }, stub);
}
