/*
 * Checks Settings, which reads eleven keys from settings.json under the app data folder's
 * Velmora/gtasa and keeps the default, with one warning, for any key that is missing or invalid.
 * It writes changes back at most once per game update event. The fixture points the simulated
 * process's local app data at a temporary folder, starts EventsManager before Settings, and drives
 * saves by emitting update events through Frame. Tests cover missing, malformed and blocked files,
 * per-key type checks generated from VELMORA_SETTINGS_KEYS, the exact saved layout, failed saves
 * that are dropped, and a full round trip.
 */
#include "Client/Private/Events/EventsManager.h"
#include "Client/Private/Settings.h"
#include "Host/Sim/World/Process.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
    namespace fs = std::filesystem;

    // Listed in the order Settings warns about them, because NotAnObjectGivesOneWarningPerMember
    // compares the warnings in this order.
    const std::vector<std::string> kKeys = {
        "Ge_LockHotkeyEnabled", "Ge_InventoryHotkeyEnabled", "Ui_SpeedometerType", "Ui_ShowHotKeys",
        "Vc_CaptureVolume",     "Vc_PlaybackVolume",         "Vc_Hotkey",          "Vc_IconPosX",
        "Vc_IconPosY",          "Vc_PlayersVolumes",         "Vc_MutedPlayers",
    };

    // Settings over an application data folder of its own, with the bus up.
    class SettingsTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // The settings folder is derived from local app data, so this must be set before
            // Settings starts.
            host::sim::ProcessConfig config;
            config.localAppData = appData_.Path();
            host::sim::Process::Current().Configure(config, {});
            fs::create_directories(Folder());
            // Settings saves on game update events, so the bus must be up before any test starts
            // Settings.
            Singleton<EventsManager>::Initialize();
        }

        void TearDown() override
        {
            // Settings goes first, the reverse of start-up, while the bus it listens on is still
            // up.
            Singleton<Settings>::Terminate();
            Singleton<EventsManager>::Terminate();
        }

        fs::path Folder() const
        {
            return appData_.Path() / "Velmora" / "gtasa";
        }

        void WriteFile(const std::string& content) const
        {
            std::ofstream(Folder() / "settings.json") << content;
        }

        std::string ReadFile() const
        {
            std::ifstream in(Folder() / "settings.json");
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        }

        // The log is cleared right before Initialize, so the captured lines start at the
        // singleton's own start-up message.
        Settings& Load(const std::string& content)
        {
            WriteFile(content);
            log_.Clear();
            Singleton<Settings>::Initialize();
            return Singleton<Settings>::Get();
        }

        // One emitted update event stands for one game frame, and pending changes are saved only
        // here.
        void Frame()
        {
            events::game::update update;
            Singleton<EventsManager>::Get().Emit(update);
        }

        // Keeps Warning lines only; errors and info lines are left out.
        std::vector<std::string> Warnings() const
        {
            std::vector<std::string> lines;
            for (const CapturedLine& line : log_.Lines())
            {
                if (line.level == LogLevel::Warning)
                {
                    lines.push_back(line.message);
                }
            }
            return lines;
        }

        TempDir appData_;
        LogCapture log_;
    };

    TEST_F(SettingsTest, NoFileKeepsDefaultsAndWritesNothingUntilAChange)
    {
        log_.Clear();
        Singleton<Settings>::Initialize();
        Settings& settings = Singleton<Settings>::Get();
        // Exactly two lines, the start-up message and the note that there is no file, with no
        // per-key warnings.
        EXPECT_EQ(log_.Messages(), (std::vector<std::string>{"Initializing singleton of type class Settings",
                                                              "Settings files does not exist"}));
        const Settings::Values values = settings.Snapshot();
        EXPECT_TRUE(values.lockHotkeyEnabled);
        EXPECT_EQ(values.voiceHotkey, 90);
        EXPECT_FLOAT_EQ(values.iconX, 0.12f);
        // Without a change a frame writes nothing, so a missing file stays missing.
        Frame();
        EXPECT_FALSE(fs::exists(Folder() / "settings.json"));

        // One Modify marks the values changed, and the next frame creates the file.
        settings.Modify([](Settings::Values& v) { v.lockHotkeyEnabled = false; });
        Frame();
        EXPECT_TRUE(fs::exists(Folder() / "settings.json"));
    }

    TEST_F(SettingsTest, NotAnObjectGivesOneWarningPerMember)
    {
        // An array has no members, so each of the eleven keys is reported missing and keeps its
        // default.
        Load("[]");
        std::vector<std::string> expected;
        for (const std::string& key : kKeys)
        {
            expected.push_back("No " + key + " in the settings file");
        }
        EXPECT_EQ(Warnings(), expected);
        EXPECT_TRUE(Singleton<Settings>::Get().Snapshot() == Settings::Values{});
    }

    TEST_F(SettingsTest, WrongTypesAndBadEntriesKeepDefaultsWithTheirWarnings)
    {
        // Integer 1 is neither a boolean nor a float, and 2.0 is not an integer. Map and array
        // entries are checked one by one, so only the bad ones are dropped; volumes must be floats
        // in [0, 2].
        Settings& settings = Load(R"({
            "Ge_LockHotkeyEnabled": 1,
            "Ge_InventoryHotkeyEnabled": false,
            "Ui_SpeedometerType": 2.0,
            "Ui_ShowHotKeys": false,
            "Vc_CaptureVolume": 1,
            "Vc_PlaybackVolume": 0.5,
            "Vc_Hotkey": 88,
            "Vc_IconPosX": 0.25,
            "Vc_IconPosY": "x",
            "Vc_PlayersVolumes": {"a": 2.5, "b": 0.5, "c": 1, "d": -0.1},
            "Vc_MutedPlayers": ["x", 5, "y"]
        })");
        EXPECT_EQ(Warnings(), (std::vector<std::string>{
                                  "Ge_LockHotkeyEnabled in settings file is not a boolean",
                                  "Ui_SpeedometerType in settings file is not an integer",
                                  "Vc_CaptureVolume in settings file is not a float",
                                  "Vc_IconPosY in settings file is not a float",
                                  "Vc_PlayersVolumes[\"a\"] in settings file must be in range: [0.0f, 2.0f]",
                                  "Vc_PlayersVolumes[\"c\"] in settings file is not a float",
                                  "Vc_PlayersVolumes[\"d\"] in settings file must be in range: [0.0f, 2.0f]",
                                  "Vc_MutedPlayers[1] in settings file is not a string",
                              }));
        // Valid keys in the same file are still read (false, 0.5, 88, 0.25), while rejected keys
        // keep their defaults (true, 1, 1.0, 0.7).
        const Settings::Values values = settings.Snapshot();
        EXPECT_TRUE(values.lockHotkeyEnabled);
        EXPECT_FALSE(values.inventoryHotkeyEnabled);
        EXPECT_EQ(values.speedometerType, 1);
        EXPECT_FLOAT_EQ(values.captureVolume, 1.0f);
        EXPECT_FLOAT_EQ(values.playbackVolume, 0.5f);
        EXPECT_EQ(values.voiceHotkey, 88);
        EXPECT_FLOAT_EQ(values.iconX, 0.25f);
        EXPECT_FLOAT_EQ(values.iconY, 0.7f);
        EXPECT_EQ(values.playersVolumes, (std::unordered_map<std::string, float>{{"b", 0.5f}}));
        EXPECT_EQ(values.mutedPlayers, (std::set<std::string>{"x", "y"}));
    }

    TEST_F(SettingsTest, MalformedFileKeepsEveryDefault)
    {
        // The text is cut off after the first member, so the whole parse fails and even that
        // member's false is not applied.
        Settings& settings = Load(R"({"Ge_LockHotkeyEnabled": false, )");
        // The first captured line is the singleton's start-up message and the second is the parse
        // error.
        ASSERT_EQ(log_.Lines().size(), 2u);
        EXPECT_EQ(log_.Lines()[1].level, LogLevel::Error);
        EXPECT_EQ(log_.Lines()[1].message.rfind("Failed to parse settings file: ", 0), 0u);
        EXPECT_TRUE(settings.Snapshot() == Settings::Values{});
    }

    TEST_F(SettingsTest, ChangesInOneFrameGiveOneSaveOfExactlyTheElevenMembers)
    {
        // 'Extra' is not a settings key and disappears on save; the muted names come back sorted.
        Settings& settings = Load(R"({"Vc_IconPosX": 0.12, "Extra": 1, "Vc_MutedPlayers": ["b", "a"]})");
        // The two toggles cancel out, but the volume change still makes this frame save once.
        settings.Modify([](Settings::Values& v) { v.lockHotkeyEnabled = !v.lockHotkeyEnabled; });
        settings.Modify([](Settings::Values& v) { v.lockHotkeyEnabled = !v.lockHotkeyEnabled; });
        settings.Modify([](Settings::Values& v) { v.playersVolumes["p"] = 0.25f; });
        Frame();
        const std::string saved = ReadFile();
        // A second frame with nothing new leaves the file as it was.
        Frame();
        EXPECT_EQ(ReadFile(), saved);

        // Keys are written in alphabetical order with two-space indents. Floats are written as
        // their widened double value, so 0.12f appears as 0.11999999731779099.
        EXPECT_EQ(saved, R"({
  "Ge_InventoryHotkeyEnabled": true,
  "Ge_LockHotkeyEnabled": true,
  "Ui_ShowHotKeys": true,
  "Ui_SpeedometerType": 1,
  "Vc_CaptureVolume": 1.0,
  "Vc_Hotkey": 90,
  "Vc_IconPosX": 0.11999999731779099,
  "Vc_IconPosY": 0.699999988079071,
  "Vc_MutedPlayers": [
    "a",
    "b"
  ],
  "Vc_PlaybackVolume": 1.0,
  "Vc_PlayersVolumes": {
    "p": 0.25
  }
})");
        // The save goes through settings.json.tmp, which must be gone once the save completes.
        EXPECT_FALSE(fs::exists(Folder() / "settings.json.tmp"));
    }

    TEST_F(SettingsTest, FailedSaveKeepsTheOldFileAndIsNotRetried)
    {
        Settings& settings = Load(R"({"Vc_Hotkey": 70})");
        // Load wrote this content, so it is the file's state before any save.
        const std::string before = ReadFile();
        // A folder where the temporary file should go makes the save fail.
        fs::create_directory(Folder() / "settings.json.tmp");
        settings.Modify([](Settings::Values& v) { v.voiceHotkey = 71; });
        log_.Clear();
        Frame();
        // The result is a single error line, the old file untouched, and the new value kept in
        // memory.
        EXPECT_EQ(log_.Messages(), (std::vector<std::string>{"Failed to save settings: failed to open file"}));
        EXPECT_EQ(ReadFile(), before);
        EXPECT_EQ(settings.Snapshot().voiceHotkey, 71);

        fs::remove(Folder() / "settings.json.tmp");
        log_.Clear();
        // With the blocker gone, the next frame neither logs nor writes: a failed save is dropped,
        // not retried.
        Frame();
        EXPECT_TRUE(log_.Lines().empty());
        EXPECT_EQ(ReadFile(), before);
    }

    TEST_F(SettingsTest, FolderInPlaceOfTheFileCannotBeOpened)
    {
        // A folder at the settings path exists but cannot be read as a file. This is reported as
        // an open error, not a parse error, and the defaults stay.
        fs::create_directory(Folder() / "settings.json");
        log_.Clear();
        Singleton<Settings>::Initialize();
        ASSERT_EQ(log_.Lines().size(), 2u);
        EXPECT_EQ(log_.Lines()[1].level, LogLevel::Error);
        EXPECT_EQ(log_.Lines()[1].message, "Failed to open settings file");
        EXPECT_TRUE(Singleton<Settings>::Get().Snapshot() == Settings::Values{});
    }

    TEST_F(SettingsTest, FolderInPlaceOfTheFileFailsTheSaveAsAFileThatCannotBeOpened)
    {
        // A non-empty folder stands in the file's place. The failed save leaves it and its content
        // as they were, with no temporary file behind.
        fs::create_directories(Folder() / "settings.json" / "inside");
        log_.Clear();
        Singleton<Settings>::Initialize();
        Settings& settings = Singleton<Settings>::Get();
        settings.Modify([](Settings::Values& v) { v.voiceHotkey = 71; });
        log_.Clear();
        Frame();
        ASSERT_EQ(log_.Lines().size(), 1u);
        EXPECT_EQ(log_.Lines()[0].level, LogLevel::Error);
        EXPECT_EQ(log_.Lines()[0].message, "Failed to save settings: failed to open file");
        EXPECT_TRUE(fs::is_directory(Folder() / "settings.json" / "inside"));
        EXPECT_FALSE(fs::exists(Folder() / "settings.json.tmp"));
        EXPECT_EQ(settings.Snapshot().voiceHotkey, 71);
    }

    // A value of the wrong JSON type for each kind of key, and how the
    // warning names the type it wanted.
    struct WrongValue
    {
        // JSON text of a type the kind rejects.
        const char* json;
        // The phrase that the warning for this kind ends with.
        const char* wanted;
    };

    // One overload per settings kind, chosen by the tag object the macro passes. Each value is
    // valid JSON, but of a type that kind rejects.
    WrongValue WrongValueFor(settings_kinds::Boolean)
    {
        return {"1", "a boolean"};
    }

    WrongValue WrongValueFor(settings_kinds::Integer)
    {
        return {"2.0", "an integer"};
    }

    WrongValue WrongValueFor(settings_kinds::Float)
    {
        // An integer literal, because float keys reject integers, as Vc_CaptureVolume shows in the
        // test above.
        return {"1", "a float"};
    }

    WrongValue WrongValueFor(settings_kinds::VolumesByName)
    {
        return {"[]", "an object"};
    }

    WrongValue WrongValueFor(settings_kinds::NameSet)
    {
        return {R"({"a": 1})", "an array"};
    }

    TEST_F(SettingsTest, EveryKeyOfTheWrongTypeKeepsItsDefaultWithItsWarning)
    {
        std::string document = "{";
        std::vector<std::string> expected;
// Expands once per key. It appends "Key":value, with a comma before every entry but the first
// (only the first sees the document as just "{"), and records the warning expected for that key.
#define WRONG_MEMBER(Key, field, Kind, initial)                                                                     \
    document += std::string(document.size() > 1 ? "," : "") + "\"" #Key "\":" + WrongValueFor(settings_kinds::Kind{}).json; \
    expected.push_back(#Key " in settings file is not " + std::string(WrongValueFor(settings_kinds::Kind{}).wanted));
        // Built from the key list itself, so a key added there is tested here without changing
        // this file.
        VELMORA_SETTINGS_KEYS(WRONG_MEMBER)
#undef WRONG_MEMBER
        document += "}";

        Settings& settings = Load(document);
        // Each warning comes in key order, and every default is kept.
        EXPECT_EQ(Warnings(), expected);
        EXPECT_TRUE(settings.Snapshot() == Settings::Values{});
    }

    TEST_F(SettingsTest, EveryKeyIsSavedAndLoadedBack)
    {
        // Every field is set away from its default, including non-ASCII names and both ends, 0 and
        // 2, of the volume range.
        Settings::Values changed;
        changed.lockHotkeyEnabled = false;
        changed.inventoryHotkeyEnabled = false;
        changed.speedometerType = -2;
        changed.showHotkeys = false;
        changed.captureVolume = 0.25f;
        changed.playbackVolume = 1.75f;
        changed.voiceHotkey = 88;
        changed.iconX = 0.1f;
        changed.iconY = 0.9f;
        changed.playersVolumes = {{"Анна", 2.0f}, {"b", 0.0f}};
        changed.mutedPlayers = {"x", "Ж"};
        const Settings::Values defaults;
// Guards the round trip: a field left at its default would pass even if it were never saved or
// loaded.
#define CHANGED_FROM_DEFAULT(Key, field, Kind, initial) EXPECT_FALSE(changed.field == defaults.field) << #Key;
        VELMORA_SETTINGS_KEYS(CHANGED_FROM_DEFAULT)
#undef CHANGED_FROM_DEFAULT

        log_.Clear();
        Singleton<Settings>::Initialize();
        Singleton<Settings>::Get().Modify([&](Settings::Values& v) { v = changed; });
        Frame();
        // Load then starts a new instance, which can only see what the save wrote.
        Singleton<Settings>::Terminate();

        Settings& settings = Load(ReadFile());
        // A clean reload gives no warning and the exact values back.
        EXPECT_EQ(Warnings(), std::vector<std::string>{});
        EXPECT_TRUE(settings.Snapshot() == changed);
    }
}
