/*
 * Checks that the simulated game world lays out the player's ped, its player data, matrix,
 * intelligence and the one vehicle at the offsets the game descriptors name, and that the game
 * functions the world installs answer from that state. Each test maps game memory and installs the
 * fake ped, the fake vehicle and the world queries, then drives them with PedChange and
 * VehicleChange steps through Apply and Remove. It reads the results back through the descriptor
 * members and function calls, just as the host would. Byte snapshots taken before and after a step
 * show that the step writes only what it names.
 */
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/FakePlayerPed.h"
#include "Host/Sim/World/FakeVehicle.h"
#include "Host/Sim/World/FakeWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace
{
    namespace functions = game::functions;
    namespace members = game::members;
    namespace memory = host::memory;
    using host::sim::FakePlayerPed;
    using host::sim::FakeVehicle;
    using host::sim::PedChange;
    using host::sim::VehicleChange;

    // Span of the ped compared byte by byte in the snapshot test; every offset a step may touch
    // has to lie below it, or Changed cannot see the write.
    constexpr std::size_t kPedBytes = 0x79C;

    // Compares each component with gtest's float equality, which allows a few units in the last
    // place, so values stored and read back as floats match.
    void ExpectPosition(const game::Vector3& actual, const game::Vector3& expected)
    {
        EXPECT_FLOAT_EQ(actual.x, expected.x);
        EXPECT_FLOAT_EQ(actual.y, expected.y);
        EXPECT_FLOAT_EQ(actual.z, expected.z);
    }

    // Copies size bytes from simulated memory at address into a new vector, so a later snapshot
    // can be compared with an earlier one.
    std::vector<std::uint8_t> Bytes(GameAddress address, std::size_t size)
    {
        std::vector<std::uint8_t> bytes(size);
        memory::ReadBytes(address, bytes.data(), size);
        return bytes;
    }

    // The offsets at which two snapshots differ.
    std::vector<std::uint32_t> Changed(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after)
    {
        std::vector<std::uint32_t> offsets;
        // Walks only the length of before, so after must be at least as long; the offsets come out
        // in ascending order, and expected lists must be given in that order.
        for (std::uint32_t i = 0; i < before.size(); ++i)
        {
            if (before[i] != after[i])
            {
                offsets.push_back(i);
            }
        }
        return offsets;
    }

    // The simulated world without a ped or a vehicle, its functions in place.
    class SimWorld : public testing::Test
    {
    protected:
        // Maps game memory first, then installs the ped, the vehicle and the world queries over
        // it; no ped or vehicle exists until a test applies one.
        void SetUp() override
        {
            host::sim::MapGameMemory();
            FakePlayerPed::Instance().Install();
            FakeVehicle::Instance().Install();
            host::sim::InstallWorldQueries();
        }

        static FakePlayerPed& Player()
        {
            return FakePlayerPed::Instance();
        }

        static FakeVehicle& Vehicle()
        {
            return FakeVehicle::Instance();
        }
    };

    TEST_F(SimWorld, ThePlayersPedIsFoundForTheLocalPlayerWhileItExists)
    {
        // With no ped applied, the lookup returns 0 for both 0 and -1, the two indices that name
        // the local player.
        EXPECT_EQ(functions::kFindPlayerPed.Call(0), 0u);
        EXPECT_EQ(functions::kFindPlayerPed.Call(-1), 0u);

        Player().Apply({});
        const GameAddress ped = functions::kFindPlayerPed.Call(0);
        EXPECT_NE(ped, 0u);
        // 0 and -1 both name the local player, so they return the same address, while index 1
        // stays 0.
        EXPECT_EQ(functions::kFindPlayerPed.Call(-1), ped);
        EXPECT_EQ(functions::kFindPlayerPed.Call(1), 0u) << "there is no second player";

        Player().Remove();
        EXPECT_EQ(functions::kFindPlayerPed.Call(0), 0u);
        EXPECT_EQ(functions::kFindPlayerPed.Call(-1), 0u);
        // A ped that comes back is a new one; the old one's memory stays.
        Player().Apply({});
        EXPECT_NE(functions::kFindPlayerPed.Call(-1), 0u);
        EXPECT_NE(functions::kFindPlayerPed.Call(-1), ped);
        // The first ped's memory is still readable after Remove and still holds the default health
        // written when it was created.
        EXPECT_FLOAT_EQ(members::kPedHealth.Read(ped), FakePlayerPed::kDefaultHealth);
    }

    TEST_F(SimWorld, EveryFieldOfThePedStepLiesWhereTheDescriptorsSay)
    {
        // The vehicle is applied first, so that inVehicle has a vehicle to link the ped to.
        Vehicle().Apply({});
        PedChange change;
        change.health = 75.5f;
        change.armour = 30.0f;
        // The fields are the slot index, type, clip ammo and total ammo, as the reads below check:
        // slot 3 becomes active and holds 24, 7 and 50.
        change.weapon = host::sim::WeaponChange{3, 24, 7, 50};
        change.sprintEnergy = 40.0f;
        change.breath = 20.0f;
        change.position = game::Vector3{1.0f, -2.0f, 3.5f};
        change.inVehicle = true;
        Player().Apply(change);

        const GameAddress ped = functions::kFindPlayerPed.Call(-1);
        EXPECT_FLOAT_EQ(members::kPedHealth.Read(ped), 75.5f);
        EXPECT_FLOAT_EQ(members::kPedArmour.Read(ped), 30.0f);
        EXPECT_EQ(members::kPedActiveWeaponSlot.Read(ped), 3);
        // Each weapon slot is read as a whole WeaponSlot at its indexed offset within the ped.
        const game::WeaponSlot slot = members::kPedWeapons.At(3).Read(ped);
        EXPECT_EQ(slot.type, 24u);
        EXPECT_EQ(slot.ammoInClip, 7u);
        EXPECT_EQ(slot.totalAmmo, 50u);
        const GameAddress playerData = members::kPedPlayerData.Read(ped);
        ASSERT_NE(playerData, 0u);
        EXPECT_FLOAT_EQ(members::kPlayerDataSprintEnergy.Read(playerData), 40.0f);
        EXPECT_FLOAT_EQ(members::kPlayerDataBreath.Read(playerData), 20.0f);
        const GameAddress matrix = members::kEntityMatrix.Read(ped);
        ASSERT_NE(matrix, 0u);
        ExpectPosition(members::kMatrixPosition.Read(matrix), {1.0f, -2.0f, 3.5f});
        EXPECT_EQ(members::kPedVehicleFlags.Read(ped) & members::kPedInVehicleBit, members::kPedInVehicleBit);
        // With a vehicle present, inVehicle sets the flag bit and also stores the vehicle's
        // address in the ped.
        EXPECT_EQ(members::kPedVehicle.Read(ped), Vehicle().Vehicle());
    }

    // A new ped has the defaults; a later step writes what it names and
    // nothing else, down to the byte.
    TEST_F(SimWorld, ALaterPedStepChangesOnlyWhatItNames)
    {
        Player().Apply({});
        const GameAddress ped = functions::kFindPlayerPed.Call(-1);
        const GameAddress playerData = members::kPedPlayerData.Read(ped);
        EXPECT_FLOAT_EQ(members::kPedHealth.Read(ped), 100.0f);
        EXPECT_FLOAT_EQ(members::kPlayerDataSprintEnergy.Read(playerData), FakePlayerPed::kDefaultMaxSprintEnergy);
        EXPECT_FLOAT_EQ(members::kPlayerDataBreath.Read(playerData), FakePlayerPed::kDefaultMaxBreath);

        struct Case
        {
            const char* name;
            PedChange change;
            std::vector<std::uint32_t> changedPedBytes;
        };
        PedChange health;
        health.health = 50.0f;
        PedChange clip;
        clip.weapon = host::sim::WeaponChange{5, std::nullopt, 9, std::nullopt};
        PedChange moved;
        moved.position = game::Vector3{3.0f, 4.0f, 5.0f};
        PedChange onFootWithoutVehicle;
        onFootWithoutVehicle.inVehicle = true;
        // On little-endian memory the differing high byte of the float (0xC8 against 0x48) lies
        // two bytes past the field's start.
        const std::uint32_t healthAt = members::kPedHealth.offset;
        // The clip count lies 8 bytes into the slot. With type and total left unset, only the clip
        // and the active slot change, and the expectation lists only the first byte of each, since
        // 9 and 5 fit in one byte.
        const std::uint32_t clipAt = members::kPedWeapons.At(5).offset + 8;
        const std::uint32_t slotAt = members::kPedActiveWeaponSlot.offset;
        const Case cases[] = {
            // 100.0f is 0x42C80000, 50.0f 0x42480000: one byte differs.
            {"health", health, {healthAt + 2}},
            {"one weapon slot's clip", clip, {clipAt, slotAt}},
            // The position lies in the matrix; the placement keeps its own.
            {"position", moved, {}},
            // Without a vehicle only the bit is set.
            {"in a vehicle that is not there", onFootWithoutVehicle, {members::kPedVehicleFlags.offset}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const std::vector<std::uint8_t> before = Bytes(ped, kPedBytes);
            const std::vector<std::uint8_t> dataBefore = Bytes(playerData, 0x48);
            Player().Apply(c.change);
            EXPECT_EQ(Changed(before, Bytes(ped, kPedBytes)), c.changedPedBytes);
            // None of these steps touches the player data: the first 0x48 bytes stay equal.
            EXPECT_EQ(Bytes(playerData, 0x48), dataBefore);
        }
        EXPECT_EQ(members::kPedWeapons.At(5).Read(ped).ammoInClip, 9u);
        // The type was left unset in the step, so slot 5 keeps the type 0 of a new ped.
        EXPECT_EQ(members::kPedWeapons.At(5).Read(ped).type, 0u);
    }

    TEST_F(SimWorld, WithoutAMatrixThePositionLiesInThePlacement)
    {
        PedChange at;
        at.position = game::Vector3{5.0f, 6.0f, 7.0f};
        Player().Apply(at);
        const GameAddress ped = functions::kFindPlayerPed.Call(-1);
        const GameAddress matrix = members::kEntityMatrix.Read(ped);
        ASSERT_NE(matrix, 0u);

        PedChange noMatrix;
        noMatrix.matrix = false;
        // Dropping the matrix clears the pointer and copies the position last set (5, 6, 7) into
        // the placement.
        Player().Apply(noMatrix);
        EXPECT_EQ(members::kEntityMatrix.Read(ped), 0u);
        ExpectPosition(members::kEntityPlacementPosition.Read(ped), {5.0f, 6.0f, 7.0f});

        PedChange moved;
        moved.position = game::Vector3{-1.0f, 0.5f, 2.0f};
        Player().Apply(moved);
        ExpectPosition(members::kEntityPlacementPosition.Read(ped), {-1.0f, 0.5f, 2.0f});
        // Without a matrix, a move writes the placement alone; the detached matrix keeps its old
        // position.
        ExpectPosition(members::kMatrixPosition.Read(matrix), {5.0f, 6.0f, 7.0f});

        PedChange withMatrix;
        withMatrix.matrix = true;
        Player().Apply(withMatrix);
        // The same matrix comes back and takes the placement's position (-1, 0.5, 2).
        EXPECT_EQ(members::kEntityMatrix.Read(ped), matrix);
        ExpectPosition(members::kMatrixPosition.Read(matrix), {-1.0f, 0.5f, 2.0f});
        // With its matrix again, the ped moves in the matrix alone.
        Player().Apply(at);
        ExpectPosition(members::kMatrixPosition.Read(matrix), {5.0f, 6.0f, 7.0f});
        ExpectPosition(members::kEntityPlacementPosition.Read(ped), {-1.0f, 0.5f, 2.0f});
    }

    TEST_F(SimWorld, TheIntelligenceHasASwimTaskWhileThePedSwims)
    {
        Player().Apply({});
        const GameAddress ped = functions::kFindPlayerPed.Call(-1);
        const GameAddress intelligence = members::kPedIntelligence.Read(ped);
        ASSERT_NE(intelligence, 0u);
        // A ped that has not swum has no swim task on its intelligence.
        EXPECT_EQ(functions::kGetTaskSwim.Call(intelligence), 0u);

        PedChange swims;
        swims.swimming = true;
        Player().Apply(swims);
        const GameAddress task = functions::kGetTaskSwim.Call(intelligence);
        EXPECT_NE(task, 0u);
        PedChange unrelated;
        unrelated.health = 10.0f;
        Player().Apply(unrelated);
        // A step that does not name swimming leaves the same task in place.
        EXPECT_EQ(functions::kGetTaskSwim.Call(intelligence), task);

        PedChange ashore;
        ashore.swimming = false;
        Player().Apply(ashore);
        EXPECT_EQ(functions::kGetTaskSwim.Call(intelligence), 0u);
        // What is not the ped's intelligence is an error of the simulation.
        EXPECT_THROW(functions::kGetTaskSwim.Call(ped), std::logic_error);
    }

    TEST_F(SimWorld, TheStatModifiersAnswerTheMaximaOfThePedStep)
    {
        struct Case
        {
            std::int32_t stat;
            float atStart;
            float named;
        };
        const Case cases[] = {
            {game::data::kStatMaxSprintEnergy, FakePlayerPed::kDefaultMaxSprintEnergy, 210.0f},
            {game::data::kStatMaxBreath, FakePlayerPed::kDefaultMaxBreath, 60.0f},
            {0, FakePlayerPed::kOtherStatModifier, FakePlayerPed::kOtherStatModifier},
            {22, FakePlayerPed::kOtherStatModifier, FakePlayerPed::kOtherStatModifier},
        };
        for (const Case& c : cases)
        {
            EXPECT_FLOAT_EQ(functions::kGetStatModifier.Call(c.stat), c.atStart) << c.stat;
        }
        PedChange maxima;
        maxima.maxSprintEnergy = 210.0f;
        maxima.maxBreath = 60.0f;
        Player().Apply(maxima);
        // They are the player's: they outlive the ped.
        Player().Remove();
        for (const Case& c : cases)
        {
            EXPECT_FLOAT_EQ(functions::kGetStatModifier.Call(c.stat), c.named) << c.stat;
        }
        // A new ped starts full at the maxima.
        Player().Apply({});
        const GameAddress playerData = members::kPedPlayerData.Read(functions::kFindPlayerPed.Call(-1));
        // The new ped's energy and breath are filled to the maxima set before the old ped was
        // removed, 210 and 60.
        EXPECT_FLOAT_EQ(members::kPlayerDataSprintEnergy.Read(playerData), 210.0f);
        EXPECT_FLOAT_EQ(members::kPlayerDataBreath.Read(playerData), 60.0f);
    }

    TEST_F(SimWorld, TheVehiclesFieldsLieWhereTheDescriptorsSay)
    {
        VehicleChange change;
        change.position = game::Vector3{10.0f, 20.0f, 5.0f};
        change.speed = game::Vector3{0.5f, -0.25f, 0.0f};
        change.health = 650.0f;
        Vehicle().Apply(change);
        const GameAddress vehicle = Vehicle().Vehicle();
        ASSERT_NE(vehicle, 0u);
        // The vehicle's position lies in its matrix, as for the ped.
        ExpectPosition(members::kMatrixPosition.Read(members::kEntityMatrix.Read(vehicle)), {10.0f, 20.0f, 5.0f});
        ExpectPosition(members::kPhysicalMoveSpeed.Read(vehicle), {0.5f, -0.25f, 0.0f});
        EXPECT_FLOAT_EQ(members::kVehicleHealth.Read(vehicle), 650.0f);

        // The engine is one bit of the flags; the others stay.
        members::kVehicleFlags.Write(vehicle, 0x41);
        // Starting from 0x41, turning the engine on gives 0x51 and off gives 0x41 again, so the
        // step toggles the single bit 0x10.
        for (const auto& [on, flags] : {std::pair{true, 0x51u}, std::pair{false, 0x41u}})
        {
            VehicleChange engine;
            engine.engineOn = on;
            Vehicle().Apply(engine);
            EXPECT_EQ(members::kVehicleFlags.Read(vehicle), flags) << on;
        }
        // Engine steps leave the health written earlier untouched.
        EXPECT_FLOAT_EQ(members::kVehicleHealth.Read(vehicle), 650.0f);
    }

    TEST_F(SimWorld, APedInTheVehicleIsOnFootWhenTheVehicleGoes)
    {
        Vehicle().Apply({});
        PedChange seated;
        seated.inVehicle = true;
        Player().Apply(seated);
        const GameAddress ped = functions::kFindPlayerPed.Call(-1);
        ASSERT_EQ(members::kPedVehicle.Read(ped), Vehicle().Vehicle());

        Vehicle().Remove();
        EXPECT_EQ(Vehicle().Vehicle(), 0u);
        // Removing the vehicle clears both the in-vehicle bit and the ped's vehicle pointer, so
        // the ped never points at a vehicle that is gone.
        EXPECT_EQ(members::kPedVehicleFlags.Read(ped) & members::kPedInVehicleBit, 0);
        EXPECT_EQ(members::kPedVehicle.Read(ped), 0u);
    }

    TEST_F(SimWorld, TheSphereTestFindsTheVehicleWithinTheRadius)
    {
        VehicleChange at;
        at.position = game::Vector3{10.0f, 20.0f, 5.0f};
        Vehicle().Apply(at);
        const GameAddress vehicle = Vehicle().Vehicle();
        struct Case
        {
            const char* name;
            game::Vector3 centre;
            float radius;
            GameAddress ignored;
            bool vehicles;
            bool others;
            bool found;
        };
        const Case cases[] = {
            {"at its position", {10.0f, 20.0f, 5.0f}, 0.0f, 0, true, false, true},
            {"on the sphere", {13.0f, 24.0f, 5.0f}, 5.0f, 0, true, false, true},
            {"just outside", {13.0f, 24.0f, 5.0f}, 4.99f, 0, true, false, false},
            {"far", {100.0f, 20.0f, 5.0f}, 10.0f, 0, true, true, false},
            {"ignored", {10.0f, 20.0f, 5.0f}, 1.0f, vehicle, true, true, false},
            {"vehicles not asked for", {10.0f, 20.0f, 5.0f}, 1.0f, 0, false, true, false},
        };
        for (const Case& c : cases)
        {
            // The second boolean after the ignored entity asks for vehicles; the other flags take
            // c.others and cannot find the vehicle alone, as the vehicles-not-asked-for case
            // shows.
            EXPECT_EQ(functions::kTestSphereAgainstWorld.Call(c.centre.x, c.centre.y, c.centre.z, c.radius, c.ignored,
                                                              c.others, c.vehicles, c.others, c.others, c.others,
                                                              false),
                      c.found ? vehicle : 0u)
                << c.name;
        }
        // It follows the vehicle, and finds nothing once it is gone.
        at.position = game::Vector3{100.0f, 20.0f, 5.0f};
        Vehicle().Apply(at);
        // Only vehicles are asked for, and the vehicle is found at its new position.
        EXPECT_EQ(functions::kTestSphereAgainstWorld.Call(100.0f, 20.0f, 5.0f, 1.0f, 0u, false, true, false, false,
                                                          false, false),
                  vehicle);
        Vehicle().Remove();
        // Even with every category asked for, a removed vehicle is never found.
        EXPECT_EQ(functions::kTestSphereAgainstWorld.Call(100.0f, 20.0f, 5.0f, 1.0f, 0u, true, true, true, true, true,
                                                          false),
                  0u);
    }
}
