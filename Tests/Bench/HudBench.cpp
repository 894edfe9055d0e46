// The per-frame cost of the HUD and the hotkeys panel when nothing changed (a
// player driving a car, with every value already on the page) against
// reading the same game fields and asking the same game functions alone.
#include "DiscardingBrowser.h"
#include "Ratios.h"

#include "Client/Private/Events/EventsManager.h"
#include "Client/Private/Settings.h"
#include "Client/Private/UI/CEFUI.h"
#include "Client/Private/UI/HUD.h"
#include "Client/Private/UI/HotkeysUI.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/FakePlayerPed.h"
#include "Host/Sim/World/FakeVehicle.h"
#include "Host/Sim/World/FakeWorld.h"
#include "Host/Sim/World/Process.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace
{
    namespace members = game::members;
    namespace functions = game::functions;

    // The game with the player in a moving car, and the interface up.
    class DrivingPlayer
    {
    public:
        // The function-local static builds the world once, on first use, so both benchmarks share
        // one driving player, and its cost falls outside their timed loops.
        static DrivingPlayer& Get()
        {
            static DrivingPlayer player;
            return player;
        }

    private:
        DrivingPlayer()
        {
            // Local app data points into the temporary directory, and the Velmora/gtasa folder
            // under it exists before Settings is initialised further down.
            host::sim::ProcessConfig config;
            config.localAppData = appData_.Path();
            host::sim::Process::Current().Configure(config, {});
            std::filesystem::create_directories(appData_.Path() / "Velmora" / "gtasa");
            host::sim::MapGameMemory();
            host::sim::FakePlayerPed::Instance().Install();
            host::sim::FakeVehicle::Instance().Install();
            host::sim::InstallWorldQueries();
            game::data::kGameState.Write(game::data::kGameStatePlaying);

            // The speed {0.3, 0.4, 0} has length sqrt(0.09 + 0.16) = 0.5, the value the plain read
            // at the end of the baseline loop computes.
            host::sim::VehicleChange vehicle;
            vehicle.position = game::Vector3{10.0f, 0.0f, 0.0f};
            vehicle.engineOn = true;
            vehicle.speed = game::Vector3{0.3f, 0.4f, 0.0f};
            vehicle.health = 650.0f;
            host::sim::FakeVehicle::Instance().Apply(vehicle);
            host::sim::PedChange ped;
            ped.health = 75.5f;
            ped.armour = 20.0f;
            ped.weapon = host::sim::WeaponChange{3, 24, 17, 50};
            ped.position = game::Vector3{10.0f, 0.0f, 0.0f};
            ped.inVehicle = true;
            host::sim::FakePlayerPed::Instance().Apply(ped);

            // CEFUI gets its discarding browser before HUD and HotkeysUI are initialised, so
            // anything they send lands on a page that drops it.
            Singleton<EventsManager>::Initialize();
            Singleton<Settings>::Initialize();
            Singleton<CEFUI>::Initialize();
            Singleton<CEFUI>::Get().SetBrowser(std::make_shared<DiscardingBrowser>());
            Singleton<HUD>::Initialize();
            Singleton<HotkeysUI>::Initialize();
            // The first frame sends what differs from the page's start.
            Frame();
        }

    public:
        // OnUpdate is called directly with a fresh event rather than through EventsManager, so the
        // bus's dispatch cost stays out of this measurement.
        static void Frame()
        {
            events::game::update event;
            Singleton<HUD>::Get().OnUpdate(event);
            Singleton<HotkeysUI>::Get().OnUpdate(event);
        }

    private:
        LogCapture log_;
        TempDir appData_;
    };

    void BM_HudAndHotkeysUnchangedFrame(benchmark::State& state)
    {
        // Calling Get before the loop keeps the one-time world setup and first frame out of the
        // timing.
        DrivingPlayer::Get();
        for (auto _ : state)
        {
            DrivingPlayer::Frame();
            benchmark::ClobberMemory();
        }
    }

    // What the two read of the game, and nothing else.
    void BM_ReadingTheGameFields(benchmark::State& state)
    {
        DrivingPlayer::Get();
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(game::data::kGameState.Read());
            const GameAddress ped = functions::kFindPlayerPed.Call(0);
            benchmark::DoNotOptimize(members::kPedHealth.Read(ped));
            benchmark::DoNotOptimize(members::kPedArmour.Read(ped));
            // The active slot is read first because it indexes the weapons array read on the next
            // line.
            const std::uint8_t slot = members::kPedActiveWeaponSlot.Read(ped);
            benchmark::DoNotOptimize(members::kPedWeapons.At(slot).Read(ped));
            // The swim-task result picks which of the two energy fields is read, so the baseline
            // follows the same branch that the game state selects.
            const bool swimming = functions::kGetTaskSwim.Call(members::kPedIntelligence.Read(ped)) != 0;
            const GameAddress playerData = members::kPedPlayerData.Read(ped);
            benchmark::DoNotOptimize(swimming ? members::kPlayerDataBreath.Read(playerData)
                                              : members::kPlayerDataSprintEnergy.Read(playerData));
            benchmark::DoNotOptimize(functions::kGetStatModifier.Call(game::data::kStatMaxSprintEnergy));
            benchmark::DoNotOptimize(members::kPedVehicleFlags.Read(ped));
            const GameAddress vehicle = members::kPedVehicle.Read(ped);
            benchmark::DoNotOptimize(members::kVehicleFlags.Read(vehicle));
            const game::Vector3 speed = members::kPhysicalMoveSpeed.Read(vehicle);
            // With this car's speed the length is 0.5; computing it here keeps the baseline's
            // arithmetic equal to the HUD's.
            benchmark::DoNotOptimize(std::sqrt(speed.x * speed.x + speed.y * speed.y + speed.z * speed.z));
            benchmark::DoNotOptimize(members::kVehicleHealth.Read(vehicle));
            // The hotkeys panel asks for the ped again and looks at the car.
            const GameAddress samePed = functions::kFindPlayerPed.Call(-1);
            benchmark::DoNotOptimize(members::kPedVehicleFlags.Read(samePed));
            benchmark::DoNotOptimize(members::kPedVehicle.Read(samePed));
            // ClobberMemory keeps the reads in every iteration, so none can be merged across the
            // loop.
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK(BM_HudAndHotkeysUnchangedFrame);
BENCHMARK(BM_ReadingTheGameFields);

// The first name is the measured frame and the second its baseline, matching the order in the
// label.
static RegisterRatio hudRatio{"HUD and hotkeys panel, unchanged frame vs reading the same game fields alone",
                              "BM_HudAndHotkeysUnchangedFrame", "BM_ReadingTheGameFields"};
