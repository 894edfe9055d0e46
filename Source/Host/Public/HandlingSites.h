#pragma once

#include "Host/Public/GameAddress.h"

#include <cstdint>

// Where the game's code reaches its handling records and its handling
// manager by address: the places that have to follow the manager and its
// records when they move.
namespace game::handling_sites
{
    // The three operands of one indexed record access (an 8-bit id loaded
    // with 0F B6, multiplied by the record size, added to the records'
    // address plus a field), and the record field it reaches.
    struct IndexedAccess
    {
        GameAddress indexLoad;
        GameAddress stride;
        GameAddress address;
        std::uint32_t field;
    };

    inline constexpr IndexedAccess kIndexedAccesses[] = {
        {0x1565273, 0x156527D, 0x1565282, 0},   {0x47850C, 0x478512, 0x478518, 208},
        {0x478559, 0x47855F, 0x478565, 208},    {0x47AEAA, 0x47AEB0, 0x47AEB6, 216},
        {0x4C89BF, 0x4C89C5, 0x4C89CE, 0},      {0x4C8E6F, 0x4C8E78, 0x4C8E7F, 0},
        {0x4C7C1B, 0x4C7C21, 0x4C7C27, 0},      {0x6A2FC8, 0x6A2FCE, 0x6A2FD4, 0},
        {0x6B0B97, 0x6B0B9E, 0x6B0BA4, 0},      {0x6B2D1D, 0x6B2D22, 0x6B2D28, 116},
        {0x6B2D3F, 0x6B2D44, 0x6B2D4A, 116},    {0x6F0D4D, 0x6F0D53, 0x6F0D58, 0},
        {0x6F2A22, 0x6F2A27, 0x6F2A2D, 0},      {0x6F608B, 0x6F6091, 0x6F6097, 0},
    };

    // 8-bit id loads (0F B6) whose multiplication is done elsewhere.
    inline constexpr GameAddress kIndexLoads[] = {0x509CB5, 0x6B0B29, 0x6B218B};

    // Operands holding the manager's address (mov ecx, offset manager and
    // the like).
    inline constexpr GameAddress kManagerOperands[] = {0x509CBB, 0x5B7273, 0x5BFA96, 0x6A4EEB,
                                                       0x6A4F19, 0x6A50A0, 0x6B0BE2, 0x6B21A2,
                                                       0x6BF546, 0x6CC3EE, 0x6F2A42, 0x6F2A53};
    // Operands holding the address 4 bytes into the manager.
    inline constexpr GameAddress kManagerPlus4Operands[] = {0x6D6E6B, 0x6D6EAA, 0x6D7681, 0x6D76AD, 0x6D76CF};
}
