/*
 * Checks that RegisterVehicleHandling writes each parsed vehicle definition into
 * MyHandlingDataManager's table of game handling records. Each test gets a fresh table singleton,
 * builds definitions from JSON with Car, registers them, and then reads raw bytes of the resulting
 * records at fixed offsets through host memory. FakeHandling counts how often each record was
 * converted, which shows which entries registration itself wrote. Names are matched regardless of
 * case and on sixteen characters only, so two definitions can land in one entry, with the later
 * one's values winning.
 */
#include "Client/Private/Models/VehicleHandlingRegistration.h"

#include "Host/Public/Memory.h"
#include "Host/Sim/World/FakeHandling.h"
#include "Support/LogCapture.h"
#include "Unit/Models/SimulatedModelsGame.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using nlohmann::json;
    using Definitions = std::vector<std::unique_ptr<VehicleModelDefinition>>;

    // A car whose handling values are all different from each other.
    json Car(const std::string& name)
    {
        json car = json::parse(R"({
            "id": 15000, "name": "", "displayName": "Car", "type": "car", "model": "car", "textures": "car",
            "animationsFile": "null", "class": "normal", "gameFlags": 0, "wheelUpgradeCls": -1, "features": [],
            "colors": {"pairs": [[1, 2]]}, "modifications": [], "wheelModelIndex": 1075, "wheelSizeFront": 0.7,
            "wheelSizeRear": 0.7, "frequency": 10,
            "audio": {"type": "CAR", "playerBank": 7, "dummyBank": 8, "bassSetting": "NORMAL", "bassFactor": 1,
                      "enginePitch": 1, "hornType": "BUS_A", "hornPitch": 1, "doorType": "UNSET", "engineUpgrade": 0,
                      "radioStation": "OFF", "radioType": "DISABLED", "vehicleAudioTypeForName": "DINGHY",
                      "engineBaseVolume": 1},
            "handling": {"mass": 1500, "turnMass": 4000, "dragMultiplier": 2.5,
                         "centerOfMass": {"x": 0.25, "y": -0.5, "z": -0.75}, "percentSubmerged": 70,
                         "traction": {"multiplier": 0.8, "loss": 0.9, "bias": 0.45},
                         "transmission": {"numberOfGears": 5, "maxVelocity": 200, "engineAcceleration": 10,
                                          "engineInertia": 7.5, "driveType": "full", "engineType": "electric"},
                         "brake": {"deceleration": 11, "bias": 0.55, "ABS": true}, "steeringLock": 33,
                         "suspension": {"forceLevel": 1.25, "dampingLevel": 0.125, "highSpdComDamp": 0.375,
                                        "upperLimit": 0.3125, "lowerLimit": -0.1875,
                                        "biasBetweenFrontAndRear": 0.4375, "antiDiveMultiplier": 0.5625},
                         "seatOffsetDistance": 0.2, "collisionDamageMultiplier": 0.65, "cost": 45000,
                         "modelFlags": ["IS_BIG", "IS_HATCHBACK"], "handlingFlags": ["SWINGING_CHASSIS"],
                         "frontLightsSize": "small", "rearLightsSize": "tall", "animationsGroup": 7}})");
        // The template's name is empty, so each caller sets its own; registration uses it,
        // upper-cased, as the key that FindHandlingId looks up.
        car["name"] = name;
        return car;
    }

    class VehicleHandlingRegistrationTest : public ::testing::Test
    {
    protected:
        // The table singleton is initialized here and terminated in the destructor, so handling
        // ids start again at 0 in each test.
        VehicleHandlingRegistrationTest()
        {
            SimulatedModelsGame::Get();
            Singleton<MyHandlingDataManager>::Initialize();
        }
        ~VehicleHandlingRegistrationTest() override
        {
            Singleton<MyHandlingDataManager>::Terminate();
        }

        MyHandlingDataManager& Table()
        {
            return Singleton<MyHandlingDataManager>::Get();
        }

        // The JSON is read at once, so a bad document throws here rather than in
        // RegisterVehicleHandling, which takes the whole of definitions_.
        void Add(json definition)
        {
            definitions_.push_back(
                std::make_unique<VehicleModelDefinition>(ReadVehicleModelDefinition(std::move(definition))));
        }

        // Reads a T at a byte offset into the record of the given handling id; for example,
        // At<float>(1, 0x04) is the mass of entry 1.
        template <typename T>
        T At(std::uint16_t id, std::uint32_t offset)
        {
            return host::memory::Read<T>(Table().Entry(id) + offset);
        }

        // Gives 0 when FakeHandling holds no conversion record for the entry, so an entry that was
        // never converted reads as 0 instead of failing.
        int Conversions(std::uint16_t id)
        {
            const auto conversion = host::sim::FakeHandling::Instance().ConversionOf(Table().Entry(id));
            return conversion ? conversion->count : 0;
        }

        Definitions definitions_;
        LogCapture log_;
    };

    TEST_F(VehicleHandlingRegistrationTest, EveryValueLandsAtItsPlaceInTheGamesRecord)
    {
        // The game's own entry takes id 0, so the custom car must get id 1.
        Table().AllocHandlingId("LANDSTAL");
        Add(Car("elegy2"));
        RegisterVehicleHandling(definitions_, Table());
        ASSERT_EQ(Table().FindHandlingId("ELEGY2"), 1);

        struct Float
        {
            std::uint32_t offset;
            float value;
        };
        // Each offset with the value the record must hold after registration; most are the
        // definition's numbers as given, for example mass 1500 at 0x04 and the centre of mass at
        // 0x14 to 0x1C.
        const Float floats[] = {
            {0x04, 1500},   {0x0C, 4000},   {0x10, 2.5},     {0x14, 0.25},   {0x18, -0.5},     {0x1C, -0.75},
            {0x28, 0.8f},   {0xA4, 0.9f},   {0xA8, 0.45f},   {0x84, 200},    {0x7C, 4},        {0x80, 7.5},
            {0x94, 11},     {0x98, 0.55f},  {0xA0, 33},      {0xAC, 1.25},   {0xB0, 0.125},    {0xB4, 0.375},
            {0xB8, 0.3125}, {0xBC, -0.1875}, {0xC0, 0.4375}, {0xC4, 0.5625}, {0xC8, 0.65f},    {0xD4, 0.2f},
        };
        for (const Float& f : floats)
        {
            EXPECT_FLOAT_EQ(At<float>(1, f.offset), f.value) << fmt::format("{:#x}", f.offset);
        }
        struct Byte
        {
            std::uint32_t offset;
            std::uint8_t value;
        };
        // Single bytes: percentSubmerged 70 at 0x20, five gears at 0x76, the drive and engine
        // letters at 0x74 and 0x75, the ABS flag at 0x9C, and the two light sizes and the
        // animations group at 0xDC to 0xDE.
        const Byte bytes[] = {{0x20, 70},  {0x76, 5},  {0x74, '4'}, {0x75, 'E'}, {0x9C, 1},
                              {0xDC, 1},   {0xDD, 3},  {0xDE, 7}};
        for (const Byte& b : bytes)
        {
            EXPECT_EQ(At<std::uint8_t>(1, b.offset), b.value) << fmt::format("{:#x}", b.offset);
        }
        // The record's first word equals its own id, 1; cost sits at 0xD8 and the model and
        // handling flag words at 0xCC and 0xD0, while 0x78 must hold the same word as 0xD0.
        EXPECT_EQ(At<std::uint32_t>(1, 0x00), 1u);
        EXPECT_EQ(At<std::int32_t>(1, 0xD8), 45000);
        EXPECT_EQ(At<std::uint32_t>(1, 0xCC), 0x80000008u);
        EXPECT_EQ(At<std::uint32_t>(1, 0xD0), 0x10000000u);
        EXPECT_EQ(At<std::uint32_t>(1, 0x78), 0x10000000u);

        // The written entry is converted exactly once and is not marked loaded, while the game's
        // LANDSTAL entry is never converted.
        EXPECT_EQ(Conversions(1), 1);
        EXPECT_EQ(Conversions(0), 0) << "the game's entry is the file's to convert";
        EXPECT_FALSE(Table().IsLoaded(1));
        const std::vector<CapturedLine> lines = log_.Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const CapturedLine& line) {
            return line.level == LogLevel::Trace && line.message == "Registering custom vehicles handling";
        }));
    }

    TEST_F(VehicleHandlingRegistrationTest, DriveAndEngineTypesBecomeTheGamesLetters)
    {
        struct Case
        {
            const char* drive;
            const char* engine;
            char driveLetter;
            char engineLetter;
        };
        const Case cases[] = {
            {"front", "petrol", 'F', 'P'}, {"rear", "diesel", 'R', 'D'}, {"full", "electric", '4', 'E'}};
        for (const Case& c : cases)
        {
            json car = Car(std::string("car_") + c.drive);
            car["handling"]["transmission"]["driveType"] = c.drive;
            car["handling"]["transmission"]["engineType"] = c.engine;
            Add(car);
        }
        RegisterVehicleHandling(definitions_, Table());
        // The three cars go into an empty table, so ids 0, 1 and 2 follow the order of cases.
        for (std::uint16_t id = 0; id < 3; ++id)
        {
            EXPECT_EQ(At<char>(id, 0x74), cases[id].driveLetter);
            EXPECT_EQ(At<char>(id, 0x75), cases[id].engineLetter);
        }
    }

    TEST_F(VehicleHandlingRegistrationTest, NamesThatMeetShareOneEntryAndTheLaterValuesStay)
    {
        // These two names differ only in case, so they share entry 0, and the second's mass of
        // 1800 overwrites the first's 1500.
        json first = Car("Turismo2");
        json second = Car("TURISMO2");
        second["handling"]["mass"] = 1800;
        // Equal on their first sixteen characters only.
        json longFirst = Car("averyveryverylongname");
        json longSecond = Car("averyveryverylonggame");
        longSecond["handling"]["mass"] = 900;
        for (json* definition : {&first, &second, &longFirst, &longSecond})
        {
            Add(*definition);
        }
        RegisterVehicleHandling(definitions_, Table());

        // Four definitions fill only two entries.
        EXPECT_EQ(Table().EntriesInUse(), 2u);
        EXPECT_FLOAT_EQ(At<float>(0, 0x04), 1800);
        EXPECT_FLOAT_EQ(At<float>(1, 0x04), 900);
        char name[16];
        // The record keeps the name at offset 224 (0xE0) as sixteen upper-cased bytes with no
        // terminator, which is why the two long names meet.
        host::memory::ReadBytes(Table().Entry(1) + 224, name, sizeof name);
        EXPECT_EQ(std::string(name, sizeof name), "AVERYVERYVERYLON");
        // Each definition's values are converted once, when they are written.
        EXPECT_EQ(Conversions(0), 2);
    }

    TEST_F(VehicleHandlingRegistrationTest, AGameEntryTakenOverIsNoLongerTheFilesToConvert)
    {
        // An entry the game already holds and has marked loaded. Registering the same name in
        // lower case reuses that entry instead of allocating a second one, overwrites its values
        // and clears the loaded flag.
        const std::uint16_t game = Table().AllocHandlingId("COPCARLA");
        Table().SetLoaded(game, true);
        Add(Car("copcarla"));
        RegisterVehicleHandling(definitions_, Table());
        EXPECT_EQ(Table().EntriesInUse(), 1u);
        EXPECT_FLOAT_EQ(At<float>(game, 0x04), 1500);
        EXPECT_FALSE(Table().IsLoaded(game));
    }
}
