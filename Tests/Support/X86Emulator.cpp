/*
 * Wraps a Unicorn 32-bit x86 engine for tests. The constructor maps fixed regions and hooks the
 * native page so that registered C++ functions run when emulated code reaches them. Call, RunUntil
 * and DecodedLength each start emulation and turn the outcome into a value or an exception. Call
 * builds a frame under kStackTop whose return address is kReturnSentinel, so reaching the sentinel
 * ends the run. A C++ exception thrown by a native is held in nativeFailure_ and emulation is
 * stopped; the next Call or RunUntil rethrows it before checking any other error.
 */
#include "Support/X86Emulator.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

namespace
{
    constexpr std::uint32_t kPage = 0x1000;
    // Each native gets its own 16-byte slot of RET bytes. Only the slot's first byte is the
    // address handed out, so the 0x1000-byte native page holds 256 natives.
    constexpr std::uint32_t kNativeSlotSize = 16;
    // Code regions are filled with INT3 rather than zero, so running into unwritten code meets a
    // breakpoint byte instead of a run of zero-byte instructions.
    constexpr std::uint8_t kRet = 0xC3;
    constexpr std::uint8_t kInt3 = 0xCC;
    // Where DecodedLength places the instruction it asks about.
    constexpr std::uint32_t kScratch = 0x00600000;
    // Caps every run, so a loop that never returns still ends. Call then reports "did not return"
    // because EIP is not the sentinel.
    constexpr std::size_t kMaxInstructions = 100000;

    void Check(uc_err error, const char* what)
    {
        if (error != UC_ERR_OK)
        {
            // Prefixes the name of the failing Unicorn call to the engine's own error text.
            throw std::runtime_error(std::string(what) + ": " + uc_strerror(error));
        }
    }

    std::string Hex(std::uint32_t value)
    {
        char text[16];
        // "0x%08X" yields 10 characters plus the terminator, which fits in 16; for example
        // 0x00401000.
        std::snprintf(text, sizeof(text), "0x%08X", value);
        return text;
    }

    // Call gives entry i the value kCalleeSavedCanary + i and compares the same index afterwards,
    // so the order here only has to be consistent.
    constexpr int kCalleeSaved[] = {UC_X86_REG_EBX, UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP};
}

X86Emulator::X86Emulator()
{
    Check(uc_open(UC_ARCH_X86, UC_MODE_32, &engine_), "uc_open");
    Map(kReturnSentinel, kPage, kInt3);
    Map(kCodeBase, kCodeSize, kInt3);
    Map(kKitBase, kKitSize, kInt3);
    Map(kNativeBase, kNativeSize, kRet);
    // The stack starts zeroed, and kStackTop leaves 0x100 bytes above it inside the mapping.
    Map(kStackBase, kStackSize, 0);
    Map(kScratch, kPage, 0);

    uc_hook hook;
    // The hook range is inclusive, hence the - 1. The hook handle is not kept, so the hook lasts
    // as long as the engine.
    Check(uc_hook_add(engine_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&X86Emulator::OnNativeCode), this,
                      kNativeBase, kNativeBase + kNativeSize - 1),
          "uc_hook_add");
    // Sets an initial ESP, so RunUntil also has a usable stack when no Call has set one up.
    SetRegister(UC_X86_REG_ESP, kStackTop);
}

X86Emulator::~X86Emulator()
{
    uc_close(engine_);
}

void X86Emulator::Map(std::uint32_t address, std::uint32_t size, std::uint8_t fill)
{
    // Unicorn needs a page-aligned address and size here; every region passed by the constructor
    // meets that.
    Check(uc_mem_map(engine_, address, size, UC_PROT_ALL), "uc_mem_map");
    Write(address, std::vector<std::uint8_t>(size, fill));
}

void X86Emulator::Write(std::uint32_t address, std::span<const std::uint8_t> bytes)
{
    // Fails, via Check, when any byte of the range is unmapped.
    Check(uc_mem_write(engine_, address, bytes.data(), bytes.size()), "uc_mem_write");
    // Code already translated from these bytes must not run again.
    uc_ctl_remove_cache(engine_, address, address + bytes.size());
}

std::vector<std::uint8_t> X86Emulator::Read(std::uint32_t address, std::size_t size) const
{
    std::vector<std::uint8_t> bytes(size);
    Check(uc_mem_read(engine_, address, bytes.data(), size), "uc_mem_read");
    return bytes;
}

std::uint32_t X86Emulator::Register(int reg) const
{
    std::uint32_t value = 0;
    Check(uc_reg_read(engine_, reg, &value), "uc_reg_read");
    return value;
}

void X86Emulator::SetRegister(int reg, std::uint32_t value)
{
    Check(uc_reg_write(engine_, reg, &value), "uc_reg_write");
}

std::uint32_t X86Emulator::AddNative(Native function, std::size_t argumentCount)
{
    // Slots are handed out upward and never freed; the 257th AddNative on one emulator throws.
    if (nextNative_ + kNativeSlotSize > kNativeBase + kNativeSize)
    {
        throw std::runtime_error("no room for another native function");
    }
    const std::uint32_t address = nextNative_;
    nextNative_ += kNativeSlotSize;
    natives_.emplace(address, NativeEntry{std::move(function), argumentCount});
    return address;
}

// Runs before the RET that fills the native page: the C++ function reads the
// arguments above the return address and leaves its result in EDX:EAX, then
// the RET returns to the emulated caller.
void X86Emulator::OnNativeCode(uc_struct*, std::uint64_t address, std::uint32_t, void* self)
{
    auto& emulator = *static_cast<X86Emulator*>(self);
    // The hook covers the whole page, so this exact-address lookup keeps only slot starts and
    // ignores the RET that runs afterwards.
    const auto entry = emulator.natives_.find(static_cast<std::uint32_t>(address));
    // After a failure, later hook calls do nothing until Call or RunUntil takes the stored
    // exception.
    if (entry == emulator.natives_.end() || emulator.nativeFailure_)
    {
        return;
    }
    try
    {
        // At this point the CALL has pushed its return address at ESP, so the arguments start at
        // ESP + 4. With two arguments, they are read from ESP + 4 and ESP + 8.
        const std::uint32_t esp = emulator.Register(UC_X86_REG_ESP);
        std::vector<std::uint32_t> arguments;
        for (std::size_t i = 0; i < entry->second.argumentCount; ++i)
        {
            arguments.push_back(emulator.ReadValue<std::uint32_t>(esp + 4 + 4 * static_cast<std::uint32_t>(i)));
        }
        const std::uint64_t result = entry->second.function(arguments);
        // A result of 0x0000000100000002 gives EAX = 2 and EDX = 1.
        emulator.SetRegister(UC_X86_REG_EAX, static_cast<std::uint32_t>(result));
        emulator.SetRegister(UC_X86_REG_EDX, static_cast<std::uint32_t>(result >> 32));
    }
    catch (...)
    {
        // An exception must not unwind through Unicorn's C callback, so it is stored and emulation
        // is stopped instead.
        emulator.nativeFailure_ = std::current_exception();
        uc_emu_stop(emulator.engine_);
    }
}

X86Emulator::CallResult X86Emulator::Call(std::uint32_t address, std::span<const std::uint32_t> arguments,
                                          std::uint32_t ecx)
{
    // Each call rebuilds its frame from kStackTop, whatever ESP held before.
    std::uint32_t esp = kStackTop;
    // Arguments are pushed last to first. For {a, b}: b goes at kStackTop - 4, a at kStackTop - 8,
    // and the sentinel at kStackTop - 12.
    for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument)
    {
        esp -= 4;
        WriteValue(esp, *argument);
    }
    esp -= 4;
    WriteValue(esp, kReturnSentinel);
    SetRegister(UC_X86_REG_ESP, esp);
    SetRegister(UC_X86_REG_ECX, ecx);
    for (int i = 0; i < 4; ++i)
    {
        SetRegister(kCalleeSaved[i], kCalleeSavedCanary + static_cast<std::uint32_t>(i));
    }

    // With the sentinel as the until address, emulation stops as EIP reaches it, before the INT3
    // there runs.
    const uc_err error = uc_emu_start(engine_, address, kReturnSentinel, 0, kMaxInstructions);
    // A native's failure takes precedence over the engine's error code, because its own
    // uc_emu_stop ended the run.
    if (nativeFailure_)
    {
        std::rethrow_exception(std::exchange(nativeFailure_, nullptr));
    }
    const std::uint32_t eip = Register(UC_X86_REG_EIP);
    if (error != UC_ERR_OK)
    {
        throw std::runtime_error("emulation failed at " + Hex(eip) + ": " + uc_strerror(error));
    }
    if (eip != kReturnSentinel)
    {
        throw std::runtime_error("code did not return, stopped at " + Hex(eip));
    }

    CallResult result;
    result.value = (static_cast<std::uint64_t>(Register(UC_X86_REG_EDX)) << 32) | Register(UC_X86_REG_EAX);
    // After the RET pops the sentinel, a cdecl callee with two arguments leaves ESP at kStackTop -
    // 8, giving 8. A callee that removed them with RET 8 gives 0.
    result.argumentBytesLeft = kStackTop - Register(UC_X86_REG_ESP);
    result.calleeSavedKept = true;
    for (int i = 0; i < 4; ++i)
    {
        result.calleeSavedKept &= Register(kCalleeSaved[i]) == kCalleeSavedCanary + static_cast<std::uint32_t>(i);
    }
    return result;
}

void X86Emulator::MapData(std::uint32_t address, std::uint32_t size)
{
    // Rounds out to whole pages. For example, address 0x12345678 with size 0x10 maps only
    // 0x12345000 through 0x12345FFF.
    const std::uint32_t first = address & ~(kPage - 1);
    const std::uint32_t end = (address + size + kPage - 1) & ~(kPage - 1);
    for (std::uint32_t page = first; page < end; page += kPage)
    {
        const uc_err error = uc_mem_map(engine_, page, kPage, UC_PROT_ALL);
        // UC_ERR_MAP means the page is already mapped; it is skipped, so calls may overlap regions
        // that already exist.
        if (error != UC_ERR_OK && error != UC_ERR_MAP)
        {
            Check(error, "uc_mem_map");
        }
    }
}

namespace
{
    void StopHere(uc_engine* engine, std::uint64_t, std::uint32_t, void*)
    {
        // A code hook fires before its instruction runs, so EIP stays at the stop address.
        uc_emu_stop(engine);
    }
}

std::uint32_t X86Emulator::RunUntil(std::uint32_t start, std::span<const std::uint32_t> stops)
{
    std::vector<uc_hook> hooks;
    for (const std::uint32_t stop : stops)
    {
        // A stop in unmapped memory could never be reached, so its page is mapped first.
        MapData(stop, 1);
        uc_hook hook;
        Check(uc_hook_add(engine_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&StopHere), nullptr, stop, stop),
              "uc_hook_add");
        hooks.push_back(hook);
    }
    // Returning to kReturnSentinel also ends the run. It then counts as a stop only if the caller
    // listed it; otherwise the check below throws.
    const uc_err error = uc_emu_start(engine_, start, kReturnSentinel, 0, kMaxInstructions);
    // Hooks are removed before any throw, so no stop carries over into later runs.
    for (const uc_hook hook : hooks)
    {
        uc_hook_del(engine_, hook);
    }
    if (nativeFailure_)
    {
        std::rethrow_exception(std::exchange(nativeFailure_, nullptr));
    }
    const std::uint32_t eip = Register(UC_X86_REG_EIP);
    if (error != UC_ERR_OK)
    {
        throw std::runtime_error("emulation failed at " + Hex(eip) + ": " + uc_strerror(error));
    }
    if (std::find(stops.begin(), stops.end(), eip) == stops.end())
    {
        throw std::runtime_error("code stopped at " + Hex(eip) + ", none of the expected places");
    }
    return eip;
}

namespace
{
    // The size a code hook receives is the length of the instruction about to run.
    void RecordSize(uc_engine*, std::uint64_t, std::uint32_t size, void* out)
    {
        *static_cast<std::uint32_t*>(out) = size;
    }
}

std::uint32_t X86Emulator::DecodedLength(std::span<const std::uint8_t> bytes)
{
    // Zeroes the whole page first, so bytes left by an earlier query cannot complete a short
    // instruction in this one.
    Write(kScratch, std::vector<std::uint8_t>(kPage, 0));
    Write(kScratch, bytes);
    std::uint32_t size = 0;
    uc_hook hook;
    Check(uc_hook_add(engine_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&RecordSize), &size, kScratch,
                      kScratch + kPage - 1),
          "uc_hook_add");
    // The hook sees the instruction before it runs; whether running it then
    // faults (a memory operand, a jump elsewhere) does not matter here.
    uc_emu_start(engine_, kScratch, kScratch + kPage, 0, 1);
    // The start's error is ignored. If the hook never fired, size stays 0.
    uc_hook_del(engine_, hook);
    return size;
}
