/*
 * Checks the names `RpcName` gives each of the 256 one-byte RPC identifiers, and that the numeric
 * values of the `RpcId` enumerators match those names. Identifiers in the table get an `RPC_`
 * name. Every other identifier gets `(SampRPC)` followed by its decimal number.
 */
#include "Client/Private/Game/SAMP/Messages/RpcNames.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace samp::messages;

    TEST(RpcNames, ListedIdentifiersHaveTheirNamesAndOthersTheNumberedForm)
    {
        struct Case
        {
            int id;
            const char* name;
        };
        // The cases mix named identifiers with unnamed ones. The unnamed ones include both ends of
        // the byte range (0 and 255) and gaps inside it (10, 48, 174), so a lookup that only falls
        // back at the range ends would fail here.
        const Case cases[] = {
            {11, "RPC_ScrSetPlayerName"},
            {25, "RPC_ClientJoin"},
            {96, "RPC_ScmEvent"},
            {134, "RPC_ScrShowTextDraw"},
            {173, "RPC_ScrApplyActorAnimation"},
            {0, "(SampRPC)0"},
            {10, "(SampRPC)10"},
            {48, "(SampRPC)48"},
            {174, "(SampRPC)174"},
            {255, "(SampRPC)255"},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(RpcName(static_cast<std::uint8_t>(c.id)), c.name) << c.id;
        }
    }

    TEST(RpcNames, ExactlyTheTableIdentifiersAreNamed)
    {
        int named = 0;
        // Covers the full `uint8_t` range. `int` is used as the loop counter because an 8-bit
        // counter could never go past 255 and the loop would not end.
        for (int id = 0; id <= 255; ++id)
        {
            const std::string name = RpcName(static_cast<std::uint8_t>(id));
            // `rfind` with position 0 can only match at the start of the string, so this is a
            // prefix test for `RPC_`.
            if (name.rfind("RPC_", 0) == 0)
            {
                ++named;
            }
            else
            {
                EXPECT_EQ(name, "(SampRPC)" + std::to_string(id));
            }
        }
        // Of the 256 identifiers, exactly 139 carry a table name. Any other number of prefixed
        // names fails here, even if each single name looks right.
        EXPECT_EQ(named, 139);
    }

    TEST(RpcNames, TheClientsRpcIdentifiersComeFromTheTable)
    {
        struct Case
        {
            RpcId id;
            int number;
            const char* name;
        };
        const Case cases[] = {
            {RpcId::ScrGivePlayerMoney, 18, "RPC_ScrGivePlayerMoney"},
            {RpcId::ScrResetPlayerMoney, 20, "RPC_ScrResetPlayerMoney"},
            {RpcId::ClientJoin, 25, "RPC_ClientJoin"},
            {RpcId::ScrWorldPlayerAdd, 32, "RPC_ScrWorldPlayerAdd"},
            {RpcId::ScrSetPlayerWantedLevel, 133, "RPC_ScrSetPlayerWantedLevel"},
            {RpcId::ScrShowTextDraw, 134, "RPC_ScrShowTextDraw"},
            {RpcId::ScrServerJoin, 137, "RPC_ScrServerJoin"},
            {RpcId::ScrServerQuit, 138, "RPC_ScrServerQuit"},
            {RpcId::ScrInitGame, 139, "RPC_ScrInitGame"},
            {RpcId::ScrWorldVehicleAdd, 164, "RPC_ScrWorldVehicleAdd"},
        };
        for (const Case& c : cases)
        {
            // The enumerator's value must be the wire number, so casting it to a byte and looking
            // it up gives back the same table name.
            EXPECT_EQ(static_cast<int>(c.id), c.number) << c.name;
            EXPECT_EQ(RpcName(static_cast<std::uint8_t>(c.id)), c.name);
        }
    }
}
