/*
 * Mirrors the in-memory headers of a 32-bit PE image so code can walk from a module's base to its
 * entry point. The DOS header at the base gives ntHeadersOffset, and the NT headers at base plus
 * that value hold the file header and the PE32 optional header. The static_asserts pin each size
 * and key offset to the PE32 layout, so an added field or a packing change stops the build instead
 * of shifting reads. kNtHeadersOffset is measured from the image base and kEntryPoint from the
 * start of the NT headers, so the first read decides where the second is taken.
 */
#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/GameData.h"

#include <cstddef>
#include <cstdint>

// The headers of a 32-bit PE image as a loaded module has them in memory.
namespace pe
{
    struct DosHeader
    {
        std::uint16_t magic; // "MZ"
        // Padding up to the NT-headers offset: 2 bytes of magic plus 29 × 2 = 58 bytes puts
        // ntHeadersOffset at 0x3C, which the assert below checks.
        std::uint16_t fields[29];
        // Where the NT headers start, from the image base.
        std::uint32_t ntHeadersOffset;
    };
    static_assert(sizeof(DosHeader) == 0x40);
    static_assert(offsetof(DosHeader, ntHeadersOffset) == 0x3C);

    struct FileHeader
    {
        std::uint16_t machine;
        std::uint16_t numberOfSections;
        std::uint32_t timeDateStamp;
        std::uint32_t pointerToSymbolTable;
        std::uint32_t numberOfSymbols;
        std::uint16_t sizeOfOptionalHeader;
        std::uint16_t characteristics;
    };
    static_assert(sizeof(FileHeader) == 20);

    struct DataDirectory
    {
        std::uint32_t virtualAddress;
        std::uint32_t size;
    };

    struct OptionalHeader32
    {
        std::uint16_t magic;
        std::uint8_t majorLinkerVersion;
        std::uint8_t minorLinkerVersion;
        std::uint32_t sizeOfCode;
        std::uint32_t sizeOfInitializedData;
        std::uint32_t sizeOfUninitializedData;
        std::uint32_t addressOfEntryPoint;
        std::uint32_t baseOfCode;
        std::uint32_t baseOfData;
        std::uint32_t imageBase;
        std::uint32_t sectionAlignment;
        std::uint32_t fileAlignment;
        std::uint16_t majorOperatingSystemVersion;
        std::uint16_t minorOperatingSystemVersion;
        std::uint16_t majorImageVersion;
        std::uint16_t minorImageVersion;
        std::uint16_t majorSubsystemVersion;
        std::uint16_t minorSubsystemVersion;
        std::uint32_t win32VersionValue;
        std::uint32_t sizeOfImage;
        std::uint32_t sizeOfHeaders;
        std::uint32_t checkSum;
        std::uint16_t subsystem;
        std::uint16_t dllCharacteristics;
        std::uint32_t sizeOfStackReserve;
        std::uint32_t sizeOfStackCommit;
        std::uint32_t sizeOfHeapReserve;
        std::uint32_t sizeOfHeapCommit;
        std::uint32_t loaderFlags;
        std::uint32_t numberOfRvaAndSizes;
        // Fixed at 16 entries of 8 bytes: the fields before it end at 0x60, and 0x60 + 16 × 8 =
        // 0xE0, the size asserted below.
        DataDirectory dataDirectory[16];
    };
    static_assert(sizeof(OptionalHeader32) == 0xE0);
    static_assert(offsetof(OptionalHeader32, addressOfEntryPoint) == 0x10);
    static_assert(offsetof(OptionalHeader32, imageBase) == 0x1C);
    static_assert(offsetof(OptionalHeader32, sizeOfImage) == 0x38);

    struct NtHeaders32
    {
        std::uint32_t signature; // "PE\0\0"
        FileHeader file;
        OptionalHeader32 optional;
    };
    static_assert(sizeof(NtHeaders32) == 0xF8);
    static_assert(offsetof(NtHeaders32, optional) == 0x18);

    constexpr std::uint16_t kDosMagic = 0x5A4D;         // "MZ"
    constexpr std::uint32_t kNtSignature = 0x00004550;  // "PE\0\0"
    constexpr std::uint16_t kMachineI386 = 0x014C;
    constexpr std::uint16_t kOptionalHeader32Magic = 0x010B;

    // The two fields a reader of a module's entry point follows.
    inline constexpr host::Member<std::uint32_t> kNtHeadersOffset{offsetof(DosHeader, ntHeadersOffset)};
    // This is 0x18 + 0x10 = 0x28 bytes into the NT headers, and the value read there is relative
    // to the image base.
    inline constexpr host::Member<std::uint32_t> kEntryPoint{offsetof(NtHeaders32, optional) +
                                                              offsetof(OptionalHeader32, addressOfEntryPoint)};
}
