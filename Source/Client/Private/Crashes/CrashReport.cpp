#include "Client/Private/Crashes/CrashReport.h"

#include "Host/Public/MethodSlot.h"
#include "Host/Public/Memory.h"
#include "Host/Public/Modules.h"
#include "Host/Public/Symbols.h"
#include "Shared/Public/GameAddressFormat.h"
#include "Shared/Public/MsvcThrow.h"
#include "Shared/Public/String.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace
{
    // GetModuleFileNameW fills a buffer of MAX_PATH + 1 characters.
    constexpr std::size_t kMaxModuleFileName = 261;

    // std::exception's method table: slot 0 the destructor, slot 1 what().
    constexpr host::MethodSlot<host::Thiscall<GameAddress(GameAddress)>> kWhat{1};

    // Bounds for what a corrupted throw information could make us walk.
    constexpr std::int32_t kMaxCatchableTypes = 64;
    constexpr std::size_t kMaxTypeNameLength = 1024;
    constexpr std::size_t kMaxWhatLength = 65536;

    constexpr std::string_view kStdException = "class std::exception";

    // One catchable type of a thrown object: its decorated name and where its
    // subobject lies in the object.
    struct CatchableTypeEntry
    {
        std::string name;
        msvc::Displacement displacement;
    };

    std::string DescribeAddress(GameAddress address)
    {
        const GameAddress module = host::modules::FromAddress(address);
        if (module == 0)
        {
            return fmt::format("{}", AsPointer(address));
        }
        std::u16string file = host::modules::FileName(module).u16string();
        file.resize(std::min(file.size(), kMaxModuleFileName));
        return fmt::format("{} [{} + {}]", AsPointer(address), String(file).ToString(Encoding::Utf8),
                           AsPointer(address - module));
    }

    // Appends the zero-terminated text at `address` to `out`, at most
    // `maxLength` characters. Faults on unreadable memory.
    void ReadText(GameAddress address, std::size_t maxLength, std::string& out)
    {
        for (std::size_t i = 0; i < maxLength; ++i)
        {
            const char c = host::memory::Read<char>(address + static_cast<GameAddress>(i));
            if (c == '\0')
            {
                return;
            }
            out.push_back(c);
        }
    }

    // The thrown object's catchable types, most derived first. False when the
    // throw information cannot be read completely; the types read up to then
    // are kept.
    //
    // The walk runs inside one guard: the record may come from a corrupted
    // process and a bad pointer anywhere in it must not crash the crash
    // handler. Everything that owns memory lives outside the guard, so that
    // leaving the body at a fault abandons nothing.
    bool ReadCatchableTypes(const host::seh::ExceptionRecord& record, std::vector<CatchableTypeEntry>& types)
    {
        if (record.parameters.size() <= msvc::kThrowInfoParameter)
        {
            return false;
        }
        const GameAddress throwInfo = record.parameters[msvc::kThrowInfoParameter];
        bool countValid = true;
        std::string name;
        const bool readable = host::seh::Guard([&] {
            using host::memory::Read;
            const GameAddress array = Read<msvc::ThrowInfo>(throwInfo).pCatchableTypeArray;
            const std::int32_t count = Read<std::int32_t>(array);
            if (count < 0 || count > kMaxCatchableTypes)
            {
                countValid = false;
                return;
            }
            for (std::int32_t i = 0; i < count; ++i)
            {
                const GameAddress entry =
                    array + msvc::kCatchableTypeArrayEntries + static_cast<GameAddress>(i) * 4;
                const auto type = Read<msvc::CatchableType>(Read<GameAddress>(entry));
                name.clear();
                ReadText(type.pType + msvc::kTypeDescriptorName, kMaxTypeNameLength, name);
                types.push_back({name, type.thisDisplacement});
            }
        });
        return readable && countValid;
    }

    std::string Undecorate(std::string_view decorated)
    {
        if (!decorated.empty() && decorated.front() == '.')
        {
            decorated.remove_prefix(1);
        }
        return host::symbols::UndecorateTypeName(decorated);
    }

    // The address of the base subobject `displacement` describes, the way the
    // runtime finds it before it hands a handler the object as that base.
    // Faults when a virtual base's table cannot be read.
    GameAddress AdjustToBase(GameAddress object, const msvc::Displacement& displacement)
    {
        GameAddress base = object + static_cast<GameAddress>(displacement.mdisp);
        if (displacement.pdisp >= 0)
        {
            const GameAddress virtualBases =
                host::memory::Read<GameAddress>(object + static_cast<GameAddress>(displacement.pdisp));
            const auto offset =
                host::memory::Read<std::int32_t>(virtualBases + static_cast<GameAddress>(displacement.vdisp));
            base += static_cast<GameAddress>(displacement.pdisp) + static_cast<GameAddress>(offset);
        }
        return base;
    }

    // Calls what() of the thrown object's std::exception subobject and reads
    // its text. False when the call or the text faults.
    bool CallWhat(GameAddress object, const msvc::Displacement& displacement, std::string& text)
    {
        return host::seh::Guard([&] {
            const GameAddress exception = AdjustToBase(object, displacement);
            const GameAddress result = kWhat.Call(exception);
            ReadText(result, kMaxWhatLength, text);
        });
    }

    void AppendThrownObject(const host::seh::ExceptionRecord& record, std::string& report)
    {
        std::vector<CatchableTypeEntry> types;
        const bool complete = ReadCatchableTypes(record, types);

        std::optional<msvc::Displacement> stdException;
        for (std::size_t i = 0; i < types.size(); ++i)
        {
            const std::string type = Undecorate(types[i].name);
            if (type == kStdException && !stdException)
            {
                stdException = types[i].displacement;
            }
            report += i == 0 ? fmt::format("Thrown C++ type: {}\n", type) : fmt::format("    : {}\n", type);
        }
        if (!complete)
        {
            report += "failed to read the thrown C++ type information\n";
        }

        if (stdException)
        {
            std::string what;
            if (CallWhat(record.parameters[msvc::kObjectParameter], *stdException, what))
            {
                report += fmt::format("std::exception::what() = {}\n", what);
            }
            else
            {
                report += "failed to call std::exception::what()\n";
            }
        }
    }
}

std::string BuildCrashReport(const host::seh::ExceptionPointers& pointers)
{
    const host::seh::ExceptionRecord& record = pointers.record;
    const host::seh::Context& context = pointers.context;

    std::string report =
        fmt::format("Exception 0x{:08X} at address {}\n", record.code, DescribeAddress(record.address));

    report += "Exception parameters:\n";
    for (std::size_t i = 0; i < record.parameters.size(); ++i)
    {
        report += fmt::format("  [{}] 0x{:08X}\n", i, record.parameters[i]);
    }

    report += fmt::format("Context:\n"
                          "  EAX: 0x{:08X} EBX: 0x{:08X} ECX: 0x{:08X} EDX: 0x{:08X}\n"
                          "  ESI: 0x{:08X} EDI: 0x{:08X} ESP: 0x{:08X} EBP: 0x{:08X}\n",
                          context.eax, context.ebx, context.ecx, context.edx, context.esi, context.edi, context.esp,
                          context.ebp);

    if (record.code == host::seh::kMsvcCppException)
    {
        AppendThrownObject(record, report);
    }
    return report;
}
