#pragma once

// The game's questions about what lies where in the simulated world. The
// world holds the player and at most one vehicle, and no buildings, objects or
// dummies; the sphere test finds the vehicle alone.
namespace host::sim
{
    // How far beyond its position a vehicle reaches for the sphere test: it
    // counts as a point.
    inline constexpr float kVehicleBoundingRadius = 0.0f;

    // Places the sphere test: with vehicles asked for, the vehicle when its
    // position lies within the radius (plus kVehicleBoundingRadius) of the
    // centre and it is not the entity to ignore; 0 otherwise. The other kinds
    // find nothing, and the camera's check changes nothing.
    void InstallWorldQueries();
}
