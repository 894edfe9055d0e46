/*
 * Checks that UndecorateTypeName turns decorated type names into readable ones: ?AV gives class
 * and ?AU gives struct, and the scopes, written innermost first, come out outermost first. Any
 * name it does not parse is returned exactly as given.
 */
#include "Host/Public/Symbols.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    struct NameCase
    {
        const char* decorated;
        const char* undecorated;
    };

    TEST(UndecorateTypeName, ClassesAndStructuresWithTheirScopes)
    {
        // The scopes LoadError, Streaming and game come out as game::Streaming::LoadError; '$' and
        // digits stay part of a name.
        const NameCase cases[] = {
            {"?AVruntime_error@std@@", "class std::runtime_error"},
            {"?AVexception@std@@", "class std::exception"},
            {"?AUFatal@@", "struct Fatal"},
            {"?AVLoadError@Streaming@game@@", "class game::Streaming::LoadError"},
            {"?AVCEntity_2$@@", "class CEntity_2$"},
        };
        for (const NameCase& c : cases)
        {
            EXPECT_EQ(host::symbols::UndecorateTypeName(c.decorated), c.undecorated) << c.decorated;
        }
    }

    TEST(UndecorateTypeName, WhatItCannotReadComesBackUnchanged)
    {
        // Templates, back references, enumerations, non-class types, a missing terminator, an
        // empty name, trailing text and the empty string all fall back to the input.
        const char* const names[] = {
            "?AV?$basic_string@DU?$char_traits@D@std@@V?$allocator@D@2@@std@@", // template
            "?AVcircle@1@@",                                                 // back reference
            "?AW4Color@@",                                                   // enumeration
            "PAD",                                                           // char *
            "?AVunterminated@std@",
            "?AV@@",
            "?AVtrailing@@junk",
            "",
        };
        for (const char* name : names)
        {
            EXPECT_EQ(host::symbols::UndecorateTypeName(name), name);
        }
    }
}
