#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/GameStructures.h"

#include <optional>

// The one vehicle of the simulated world: an object in game memory with its
// flags (the engine), move speed, health and a matrix with its position.
namespace host::sim
{
    // What a vehicle step names; the rest stays (or, for a new vehicle, takes
    // its default).
    struct VehicleChange
    {
        std::optional<game::Vector3> position;
        std::optional<bool> engineOn;
        std::optional<game::Vector3> speed;
        std::optional<float> health;
    };

    class FakeVehicle
    {
    public:
        static FakeVehicle& Instance();

        // The world starts without a vehicle.
        void Install();

        // Creates the vehicle with the defaults for what `change` does not
        // name, or changes what it names.
        void Apply(const VehicleChange& change);
        // The vehicle leaves the world; a ped in it is left on foot. Its
        // memory stays, as the game's pools keep theirs.
        void Remove();

        // The vehicle; 0 without one.
        GameAddress Vehicle() const noexcept
        {
            return vehicle_;
        }

        static constexpr game::Vector3 kDefaultPosition{0.0f, 0.0f, 0.0f};
        static constexpr game::Vector3 kDefaultSpeed{0.0f, 0.0f, 0.0f};
        static constexpr float kDefaultHealth = 1000.0f;

    private:
        void Create();

        GameAddress vehicle_ = 0;
    };
}
