#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <span>
#include <type_traits>
#include <vector>

struct uc_struct;

// A 32-bit x86 machine (Unicorn) laid out like the game process: code at the
// image address, hook memory above it, a stack high up. C++ functions can be
// placed at addresses and called from emulated code.
class X86Emulator
{
public:
    static constexpr std::uint32_t kCodeBase = 0x00401000;
    static constexpr std::uint32_t kCodeSize = 0x10000;
    static constexpr std::uint32_t kKitBase = 0x20000000;
    static constexpr std::uint32_t kKitSize = 0x10000;
    static constexpr std::uint32_t kNativeBase = 0x30000000;
    static constexpr std::uint32_t kNativeSize = 0x1000;
    static constexpr std::uint32_t kStackBase = 0x7FF00000;
    static constexpr std::uint32_t kStackSize = 0x10000;
    static constexpr std::uint32_t kStackTop = kStackBase + kStackSize - 0x100;

    // Where calls made by the harness return to; reaching it ends a run.
    static constexpr std::uint32_t kReturnSentinel = 0x00100000;

    // Values given to EBX, ESI, EDI and EBP before a call, to see that the
    // callee keeps them.
    static constexpr std::uint32_t kCalleeSavedCanary = 0x5AFE0000;

    using Native = std::function<std::uint64_t(std::span<const std::uint32_t> arguments)>;

    struct CallResult
    {
        std::uint64_t value = 0; // EDX:EAX
        // Bytes of arguments still on the stack after the return: all of them
        // for cdecl, none when the callee removed them.
        std::uint32_t argumentBytesLeft = 0;
        bool calleeSavedKept = false;
    };

    X86Emulator();
    ~X86Emulator();
    X86Emulator(const X86Emulator&) = delete;
    X86Emulator& operator=(const X86Emulator&) = delete;

    void Write(std::uint32_t address, std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> Read(std::uint32_t address, std::size_t size) const;

    template <typename T>
    T ReadValue(std::uint32_t address) const
    {
        static_assert(std::is_trivially_copyable_v<T>);
        const std::vector<std::uint8_t> bytes = Read(address, sizeof(T));
        T value;
        std::memcpy(&value, bytes.data(), sizeof(T));
        return value;
    }

    template <typename T>
    void WriteValue(std::uint32_t address, const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        std::uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        Write(address, bytes);
    }

    // A UC_X86_REG_* register.
    std::uint32_t Register(int reg) const;
    void SetRegister(int reg, std::uint32_t value);

    // Places `function` at a fresh address. A cdecl call of that address runs
    // it with the call's first `argumentCount` stack arguments and returns its
    // result in EDX:EAX.
    std::uint32_t AddNative(Native function, std::size_t argumentCount);

    // Calls the code at `address` with `arguments` on the stack (the first at
    // the lowest address) and `ecx`, and runs until it returns. The other
    // registers keep what was set before. Throws std::runtime_error when the
    // code faults or does not return.
    CallResult Call(std::uint32_t address, std::span<const std::uint32_t> arguments, std::uint32_t ecx = 0);
    CallResult Call(std::uint32_t address, std::initializer_list<std::uint32_t> arguments, std::uint32_t ecx = 0)
    {
        return Call(address, std::span<const std::uint32_t>(arguments.begin(), arguments.size()), ecx);
    }

    // Maps zeroed memory over [address, address + size) (whole pages) unless
    // it is mapped already.
    void MapData(std::uint32_t address, std::uint32_t size);

    // Runs from `start` with the registers as they are until the code is about
    // to run an instruction at one of `stops` (pages there are mapped as
    // needed), and returns that address. Throws std::runtime_error when the
    // code faults or reaches none of them.
    std::uint32_t RunUntil(std::uint32_t start, std::span<const std::uint32_t> stops);

    // The length the emulator's own decoder gives the instruction at the start
    // of `bytes`; 0 when it does not decode it.
    std::uint32_t DecodedLength(std::span<const std::uint8_t> bytes);

private:
    struct NativeEntry
    {
        Native function;
        std::size_t argumentCount;
    };

    static void OnNativeCode(uc_struct* engine, std::uint64_t address, std::uint32_t size, void* self);
    void Map(std::uint32_t address, std::uint32_t size, std::uint8_t fill);

    uc_struct* engine_ = nullptr;
    std::map<std::uint32_t, NativeEntry> natives_;
    std::uint32_t nextNative_ = kNativeBase;
    std::exception_ptr nativeFailure_;
};
