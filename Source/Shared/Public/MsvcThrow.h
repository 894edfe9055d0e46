#pragma once

#include "Host/Public/GameAddress.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How the Microsoft C++ runtime of the 32-bit game process describes a thrown
// object. It raises the structured exception 0xE06D7363 with the parameters
// { magic number, thrown object, throw information }; the throw information
// lists the object's catchable types (its class and its public bases) with
// their names and where each base lies in the object. Every pointer is a
// plain 32-bit address of the process:
//
//   ThrowInfo          { attributes, pmfnUnwind, pForwardCompat, pCatchableTypeArray }
//   CatchableTypeArray { nCatchableTypes, arrayOfCatchableTypes[] }
//   CatchableType      { properties, pType, thisDisplacement { mdisp, pdisp, vdisp },
//                        sizeOrOffset, copyFunction }
//   TypeDescriptor     { pVFTable, spare, name[] }
namespace msvc
{
    constexpr std::uint32_t kThrowMagic = 0x19930520;

    constexpr std::size_t kMagicParameter = 0;
    constexpr std::size_t kObjectParameter = 1;
    constexpr std::size_t kThrowInfoParameter = 2;

    // Where a base subobject lies in the object: at mdisp, or, for a virtual
    // base (pdisp >= 0), at mdisp plus pdisp plus the entry at vdisp of the
    // virtual base table the object holds at pdisp.
    struct Displacement
    {
        std::int32_t mdisp = 0;
        std::int32_t pdisp = -1;
        std::int32_t vdisp = 0;
    };

    struct ThrowInfo
    {
        std::uint32_t attributes;
        GameAddress pmfnUnwind;
        GameAddress pForwardCompat;
        GameAddress pCatchableTypeArray;
    };

    struct CatchableType
    {
        std::uint32_t properties;
        GameAddress pType;
        Displacement thisDisplacement;
        std::int32_t sizeOrOffset;
        GameAddress copyFunction;
    };

    static_assert(sizeof(ThrowInfo) == 16);
    static_assert(offsetof(ThrowInfo, pCatchableTypeArray) == 12);
    static_assert(sizeof(CatchableType) == 28);
    static_assert(offsetof(CatchableType, pType) == 4);
    static_assert(offsetof(CatchableType, thisDisplacement) == 8);

    // CatchableTypeArray: the count, then the entries.
    constexpr GameAddress kCatchableTypeArrayEntries = 4;
    // TypeDescriptor: the decorated name after two pointers.
    constexpr GameAddress kTypeDescriptorName = 8;

    // The decorated name of std::exception as its type descriptor holds it.
    constexpr std::string_view kStdExceptionName = ".?AVexception@std@@";

    // A thrown object of a class derived from std::exception, laid out in
    // memory the game can see together with its throw information.
    struct ThrownObject
    {
        GameAddress object = 0;
        GameAddress throwInfo = 0;
        // The std::exception subobject's method table (slot 0 the deleting
        // destructor, slot 1 what()) and its what(): thiscall, returns the
        // address of the object's text.
        GameAddress methodTable = 0;
        GameAddress whatFunction = 0;

        // The exception record's parameters: magic number, object, throw information.
        std::vector<std::uint32_t> Parameters() const;
    };

    struct ThrowDescription
    {
        // The names of the catchable types as the type descriptors hold them,
        // the thrown class first, then its bases (".?AVruntime_error@std@@",
        // ".?AVexception@std@@").
        std::vector<std::string> decoratedTypeNames;
        // What the object's what() returns.
        std::string what;
        // Where the std::exception subobject lies; the catchable type named
        // kStdExceptionName carries it. Anywhere but at 0, the object starts
        // with a method table of its own whose slot 1 is an unrelated function
        // (it returns 0), as a class whose first base is not std::exception.
        // mdisp, pdisp and vdisp are multiples of 4.
        Displacement exceptionBase;
    };

    // Lays the object out with host::memory and gives it functions through
    // host::code::AddressOf, so that a reader of the process's memory sees
    // what the runtime would have raised. Throws when memory cannot be had or
    // the description is not one a compiler could produce.
    ThrownObject LayOutThrow(const ThrowDescription& description);
}
