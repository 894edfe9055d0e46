/*
 * Registers the game's sphere-against-world test as a host function that can only ever report the
 * one simulated vehicle. It reads the vehicle's address from FakeVehicle and its position through
 * the entity accessors, then compares the straight-line distance from the sphere's centre with the
 * radius plus kVehicleBoundingRadius.
 */
#include "Host/Sim/World/FakeWorld.h"

#include "Host/Public/GameDescriptors.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/FakeEntity.h"
#include "Host/Sim/World/FakeVehicle.h"

#include <cmath>

namespace host::sim
{
    void InstallWorldQueries()
    {
        DefineFunction(game::functions::kTestSphereAgainstWorld,
                       [](float x, float y, float z, float radius, GameAddress ignored, bool, bool vehicles, bool,
                          bool, bool, bool) -> GameAddress {
                           const GameAddress vehicle = FakeVehicle::Instance().Vehicle();
                           // The four unnamed flags and the two after `vehicles` are ignored, so
                           // asking for any other kind of entity finds nothing.
                           if (!vehicles || vehicle == 0 || vehicle == ignored)
                           {
                               return 0;
                           }
                           const game::Vector3 position = entity::Position(vehicle);
                           // Computed in double; e.g. a vehicle at (3, 4, 0) against a sphere at
                           // the origin with radius 5 gives distance 5, which is not above 5 + 0,
                           // so the vehicle is returned.
                           const double distance = std::hypot(double{position.x} - x, double{position.y} - y,
                                                              double{position.z} - z);
                           return distance <= double{radius} + kVehicleBoundingRadius ? vehicle : 0;
                       });
    }
}
