#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/GameStructures.h"

#include <cstdint>
#include <optional>

// The player of the simulated game: the ped and the objects it points at (its
// player data, its intelligence, its matrix), the player's stat modifiers,
// and the game's functions that answer from them: the player's ped, the swim
// task of an intelligence and the stat modifiers.
namespace host::sim
{
    // One weapon slot of the ped; it becomes the active slot.
    struct WeaponChange
    {
        std::uint32_t slot = 0;
        std::optional<std::uint32_t> type;
        std::optional<std::uint32_t> clip;
        std::optional<std::uint32_t> total;
    };

    // What a ped step names; the rest stays (or, for a new ped, takes its
    // default).
    struct PedChange
    {
        std::optional<float> health;
        std::optional<float> armour;
        std::optional<WeaponChange> weapon;
        std::optional<bool> swimming;
        std::optional<float> sprintEnergy;
        std::optional<float> breath;
        std::optional<float> maxSprintEnergy;
        std::optional<float> maxBreath;
        std::optional<game::Vector3> position;
        std::optional<bool> matrix;
        std::optional<bool> inVehicle;
    };

    class FakePlayerPed
    {
    public:
        static FakePlayerPed& Instance();

        // Places the game's functions; there is no ped, and the stat
        // modifiers are the defaults.
        void Install();

        // Creates the ped with the defaults for what `change` does not name,
        // or changes what it names.
        void Apply(const PedChange& change);
        // The player has no ped. Its objects stay in memory, as the game's
        // pools keep theirs; a later ped is a new one.
        void Remove();

        // The ped; 0 without one.
        GameAddress Ped() const noexcept
        {
            return ped_;
        }

        // `vehicle` leaves the world: a ped in it is left on foot.
        void LeaveVehicle(GameAddress vehicle);

        static constexpr float kDefaultHealth = 100.0f;
        static constexpr float kDefaultArmour = 0.0f;
        // The player's stat modifiers 7 and 8 until a ped step names them; a
        // new ped's sprint energy and breath start full, at these.
        static constexpr float kDefaultMaxSprintEnergy = 150.0f;
        static constexpr float kDefaultMaxBreath = 100.0f;
        // What every other stat modifier answers: a factor that changes nothing.
        static constexpr float kOtherStatModifier = 1.0f;
        static constexpr game::Vector3 kDefaultPosition{0.0f, 0.0f, 0.0f};

    private:
        void Create();
        void SetWeapon(const WeaponChange& weapon) const;
        void SetInVehicle(bool inVehicle) const;
        GameAddress SwimTask(GameAddress intelligence) const;
        float StatModifier(std::int32_t stat) const;

        GameAddress ped_ = 0;
        GameAddress playerData_ = 0;
        GameAddress intelligence_ = 0;
        GameAddress matrix_ = 0;
        GameAddress swimTask_ = 0;
        bool swimming_ = false;
        float maxSprintEnergy_ = kDefaultMaxSprintEnergy;
        float maxBreath_ = kDefaultMaxBreath;
    };
}
