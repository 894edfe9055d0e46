/*
 * Tests CEFUI, the singleton that stores every UI value and mirrors it into a browser page as
 * API.* JavaScript calls. Each setter stores its value and sends one call only when the value
 * differs and a browser is attached. SetBrowser sends a full push of every stored value in the
 * fixed order listed by kStartingResync and kChanges. RecordingBrowser records the code it is
 * given: TakeCalls hands back the record and clears it, while Calls only reads it. The fixture
 * initializes the singleton before each test and terminates it after, so every test starts from
 * the starting values with no browser.
 */
#include "Client/Private/UI/CEFUI.h"
#include "Client/Private/UI/UIPages.h"
#include "Support/RecordingBrowser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using Calls = std::vector<std::string>;

    // What the page receives right after start: every value at its starting
    // point, in the order of the full push.
    const Calls kStartingResync = {
        "API.setHudEnabled(false)",
        "API.setTablistEnabled(false)",
        "API.setSpeedometerEnabled(false)",
        "API.setSpeedometerType(1)",
        "API.setSquadListEnabled(false)",
        "API.setHotkeysEnabled(false)",
        "API.setHotkeysList([])",
        "API.setDisplayMode(1)",
        "API.setLoginLoading(true)",
        "API.setLoginStage(0)",
        R"(API.setLoginError(""))",
        "API.setSaveLoginPassword(true)",
        "API.setPlayerId(0)",
        R"(API.setPlayerNickname(""))",
        "API.setPlayerHealth(100)",
        "API.setPlayerArmour(0)",
        "API.setPlayerSatiety(100)",
        "API.setPlayerStamina(100)",
        "API.setPlayerMoney(67)",
        "API.setPlayerCoins(42)",
        "API.setPlayerRUBC(0)",
        "API.setPlayerWantedLevel(0)",
        "API.setPlayerSwimming(false)",
        "API.setPlayerDisease(false)",
        "API.setPlayerFracture(false)",
        "API.setPlayerWeaponId(0)",
        "API.setPlayerAmmo(0,0)",
        "API.setPlayerSquad([])",
        "API.setPlayerInCar(false)",
        "API.setPlayerCarFuel(0)",
        "API.setPlayerCarSpeed(0)",
        "API.setPlayerCarHealth(0)",
        "API.setPlayerCarLocked(false)",
        "API.setPlayerCarHasLimit(false)",
        "API.setPlayerCarEngineOn(false)",
        R"(API.setPlayerBanInfo(""))",
        "API.setRecoveryLoading(false)",
        "API.setRecoveryStage(1)",
        R"(API.setRecoveryError(""))",
        R"(API.setPage("interface"))",
        R"(API.setServerName(""))",
        "API.setPlayerList([])",
        "API.setPlayersCount(0)",
        "API.setSignupLoading(false)",
        R"(API.setSignupError(""))",
    };

    // Pairs a setter with the exact JavaScript it must send, so one table drives the full-push,
    // change-only and repeat tests.
    struct Change
    {
        std::function<void(CEFUI&)> set;
        std::string call;
    };

    // One change away from the starting value for every item, in the order of
    // the full push, with the call each one makes.
    const std::vector<Change> kChanges = {
        {[](CEFUI& ui) { ui.SetHudEnabled(true); }, "API.setHudEnabled(true)"},
        {[](CEFUI& ui) { ui.SetTablistEnabled(true); }, "API.setTablistEnabled(true)"},
        {[](CEFUI& ui) { ui.SetSpeedometerEnabled(true); }, "API.setSpeedometerEnabled(true)"},
        {[](CEFUI& ui) { ui.SetSpeedometerType(3); }, "API.setSpeedometerType(3)"},
        {[](CEFUI& ui) { ui.SetSquadListEnabled(true); }, "API.setSquadListEnabled(true)"},
        {[](CEFUI& ui) { ui.SetHotkeysEnabled(true); }, "API.setHotkeysEnabled(true)"},
        {[](CEFUI& ui) { ui.SetHotkeysList({{{"key", "F2"}, {"description", "Меню"}}}); },
         R"(API.setHotkeysList([{"description":"Меню","key":"F2"}]))"},
        {[](CEFUI& ui) { ui.SetDisplayMode(2); }, "API.setDisplayMode(2)"},
        {[](CEFUI& ui) { ui.SetLoginLoading(false); }, "API.setLoginLoading(false)"},
        {[](CEFUI& ui) { ui.SetLoginStage(2); }, "API.setLoginStage(2)"},
        {[](CEFUI& ui) { ui.SetLoginError(String(U"Нет")); }, R"(API.setLoginError("\u{41D}\u{435}\u{442}"))"},
        {[](CEFUI& ui) { ui.SetSaveLoginPassword(false); }, "API.setSaveLoginPassword(false)"},
        {[](CEFUI& ui) { ui.SetPlayerId(65535); }, "API.setPlayerId(65535)"},
        {[](CEFUI& ui) { ui.SetPlayerNickname("Ivan_Petrov"); }, R"(API.setPlayerNickname("Ivan_Petrov"))"},
        {[](CEFUI& ui) { ui.SetPlayerHealth(12.5f); }, "API.setPlayerHealth(12.5)"},
        {[](CEFUI& ui) { ui.SetPlayerArmour(50.0f); }, "API.setPlayerArmour(50)"},
        {[](CEFUI& ui) { ui.SetPlayerSatiety(0.1f); }, "API.setPlayerSatiety(0.1)"},
        {[](CEFUI& ui) { ui.SetPlayerStamina(99.5f); }, "API.setPlayerStamina(99.5)"},
        {[](CEFUI& ui) { ui.SetPlayerMoney(-1); }, "API.setPlayerMoney(4294967295)"},
        {[](CEFUI& ui) { ui.SetPlayerCoins(1000); }, "API.setPlayerCoins(1000)"},
        {[](CEFUI& ui) { ui.SetPlayerRUBC(2147483647); }, "API.setPlayerRUBC(2147483647)"},
        {[](CEFUI& ui) { ui.SetPlayerWantedLevel(6); }, "API.setPlayerWantedLevel(6)"},
        {[](CEFUI& ui) { ui.SetPlayerSwimming(true); }, "API.setPlayerSwimming(true)"},
        {[](CEFUI& ui) { ui.SetPlayerDisease(true); }, "API.setPlayerDisease(true)"},
        {[](CEFUI& ui) { ui.SetPlayerFracture(true); }, "API.setPlayerFracture(true)"},
        {[](CEFUI& ui) { ui.SetPlayerWeaponId(31); }, "API.setPlayerWeaponId(31)"},
        {[](CEFUI& ui) { ui.SetPlayerAmmo(30, 90); }, "API.setPlayerAmmo(30,90)"},
        {[](CEFUI& ui) { ui.SetPlayerSquad({"Anna", "Ж"}); }, R"(API.setPlayerSquad(["Anna","\u{416}"]))"},
        {[](CEFUI& ui) { ui.SetPlayerInCar(true); }, "API.setPlayerInCar(true)"},
        {[](CEFUI& ui) { ui.SetPlayerCarFuel(40); }, "API.setPlayerCarFuel(40)"},
        {[](CEFUI& ui) { ui.SetPlayerCarSpeed(120); }, "API.setPlayerCarSpeed(120)"},
        {[](CEFUI& ui) { ui.SetPlayerCarHealth(1000.0f); }, "API.setPlayerCarHealth(1000)"},
        {[](CEFUI& ui) { ui.SetPlayerCarLocked(true); }, "API.setPlayerCarLocked(true)"},
        {[](CEFUI& ui) { ui.SetPlayerCarHasLimit(true); }, "API.setPlayerCarHasLimit(true)"},
        {[](CEFUI& ui) { ui.SetPlayerCarEngineOn(true); }, "API.setPlayerCarEngineOn(true)"},
        {[](CEFUI& ui) { ui.SetPlayerBanInfo(String(U"C:\\x")); }, R"(API.setPlayerBanInfo("C:\\x"))"},
        {[](CEFUI& ui) { ui.SetRecoveryLoading(true); }, "API.setRecoveryLoading(true)"},
        {[](CEFUI& ui) { ui.SetRecoveryStage(2); }, "API.setRecoveryStage(2)"},
        {[](CEFUI& ui) { ui.SetRecoveryError(String(U"\n")); }, R"(API.setRecoveryError("\u{A}"))"},
        {[](CEFUI& ui) { ui.SetPage(4); }, R"(API.setPage("ban"))"},
        {[](CEFUI& ui) { ui.SetServerName("Velmora RP | 01"); }, R"(API.setServerName("Velmora RP | 01"))"},
        {[](CEFUI& ui) {
             ui.SetPlayerList({{{"id", 0}, {"name", "Ivan"}, {"score", 1}, {"color", 0xFFFFFF}, {"ping", 30}}});
         },
         R"(API.setPlayerList([{"color":16777215,"id":0,"name":"Ivan","ping":30,"score":1}]))"},
        {[](CEFUI& ui) { ui.SetPlayersCount(17); }, "API.setPlayersCount(17)"},
        {[](CEFUI& ui) { ui.SetSignupLoading(true); }, "API.setSignupLoading(true)"},
        {[](CEFUI& ui) { ui.SetSignupError(String(U"Tab\t")); }, R"(API.setSignupError("Tab\u{9}"))"},
    };

    // Kept out of kChanges because the full push has no minimap call:
    // FullPushSendsLatestValuesInOrder sets the rectangle and still expects only ChangeCalls.
    // Floats print in shortest form, so 1.0f goes out as 1 and 3.5f as 3.5.
    const Change kMinimapChange = {[](CEFUI& ui) { ui.SetNativeMinimapRect({1.0f, 2.0f, 3.5f, -4.0f}); },
                                   "API.setNativeMinimapRect(1,2,3.5,-4)"};

    // Gives the exact full push expected once all of kChanges have been applied, since each change
    // moves its item off its starting value and the table is in push order.
    Calls ChangeCalls()
    {
        Calls calls;
        for (const Change& change : kChanges)
        {
            calls.push_back(change.call);
        }
        return calls;
    }

    class CEFUITest : public testing::Test
    {
    protected:
        // Each test gets a fresh singleton holding the starting values. Tests that need another
        // reset within one test call Terminate and Initialize themselves.
        void SetUp() override
        {
            Singleton<CEFUI>::Initialize();
        }

        void TearDown() override
        {
            Singleton<CEFUI>::Terminate();
        }

        static CEFUI& UI()
        {
            return Singleton<CEFUI>::Get();
        }

        // Attaches a fresh browser and forgets the full push it received.
        std::shared_ptr<RecordingBrowser> AttachQuietly()
        {
            auto browser = std::make_shared<RecordingBrowser>();
            UI().SetBrowser(browser);
            // Only the count is checked here; FullPushSendsStartingValuesInOrder checks the
            // content. TakeCalls clears the record, so later checks see only calls made after
            // attaching.
            EXPECT_EQ(browser->TakeCalls().size(), kStartingResync.size());
            return browser;
        }
    };

    TEST_F(CEFUITest, FullPushSendsStartingValuesInOrder)
    {
        auto browser = std::make_shared<RecordingBrowser>();
        UI().SetBrowser(browser);
        // One call per item, in table order, carrying the values stored so far.
        EXPECT_EQ(browser->Calls(), kStartingResync);

        // 67 and 42 are the starting money and coins, matching setPlayerMoney(67) and
        // setPlayerCoins(42) in the push.
        EXPECT_EQ(UI().Values().money, 67);
        EXPECT_EQ(UI().Values().coins, 42);
    }

    TEST_F(CEFUITest, FullPushSendsLatestValuesInOrder)
    {
        for (const Change& change : kChanges)
        {
            // No browser is attached yet, so these only store; nothing is sent until SetBrowser
            // below.
            change.set(UI());
        }
        kMinimapChange.set(UI());
        // Set before the page is ready, then changed again: only the latest
        // value reaches the page.
        UI().SetPlayerCoins(5);
        UI().SetPlayerCoins(1000);

        auto browser = std::make_shared<RecordingBrowser>();
        UI().SetBrowser(browser);
        // Neither the minimap change nor the passing coins value of 5 appears, because the push
        // carries only the latest value of each item.
        EXPECT_EQ(browser->Calls(), ChangeCalls());
    }

    TEST_F(CEFUITest, InitializeRestoresStartingValues)
    {
        auto browser = AttachQuietly();
        for (const Change& change : kChanges)
        {
            change.set(UI());
        }
        kMinimapChange.set(UI());
        // Terminate followed by Initialize drops every stored value, so the next browser sees the
        // starting push and the minimap rectangle is back to all zeros.
        Singleton<CEFUI>::Terminate();
        Singleton<CEFUI>::Initialize();

        browser = std::make_shared<RecordingBrowser>();
        UI().SetBrowser(browser);
        EXPECT_EQ(browser->Calls(), kStartingResync);
        EXPECT_EQ(UI().Values().minimapRect, (std::array<float, 4>{}));
    }

    TEST_F(CEFUITest, EachSetterPushesOnlyWhenItsValueChanges)
    {
        auto browser = AttachQuietly();
        std::vector<Change> changes = kChanges;
        changes.push_back(kMinimapChange);
        for (const Change& change : changes)
        {
            // The first set moves the value off its starting point and sends exactly its call. The
            // same set again compares equal and sends nothing.
            change.set(UI());
            EXPECT_EQ(browser->TakeCalls(), Calls{change.call});
            change.set(UI());
            EXPECT_EQ(browser->TakeCalls(), Calls{}) << "repeated: " << change.call;
        }
    }

    TEST_F(CEFUITest, EveryItemStartsAtItsTableValueAndSettingThatSendsNothing)
    {
        auto browser = AttachQuietly();
        // A default-constructed UIValues holds every item's starting value, so it serves as the
        // reference.
        const UIValues starting;
// VELMORA_UI_VALUES expands this once per item, using only its name and field. Each item's getter
// must equal the starting field, and setting that value back must send nothing.
#define CHECK_STARTING_VALUE(Name, field, Type, initial, Encoding, resync)                                         \
    EXPECT_TRUE(UI().Get##Name() == starting.field) << #Name;                                                       \
    UI().Set##Name(starting.field);
        VELMORA_UI_VALUES(CHECK_STARTING_VALUE)
#undef CHECK_STARTING_VALUE
        UI().SetPlayerAmmo(0, 0);
        // The record was cleared in AttachQuietly, so any call here would mean a setter pushed an
        // unchanged value.
        EXPECT_EQ(browser->Calls(), Calls{});
    }

    TEST_F(CEFUITest, SettersWithoutBrowserOnlyStore)
    {
        // With no browser attached, these only update the stored values that Values() reads.
        UI().SetPlayerMoney(500);
        UI().SetPlayerNickname("Anna");
        UI().SetPlayerAmmo(7, 14);
        EXPECT_EQ(UI().Values().money, 500);
        EXPECT_EQ(UI().Values().playerNickname, "Anna");
        EXPECT_EQ(UI().Values().ammo.inClip, 7u);
        EXPECT_EQ(UI().Values().ammo.reserve, 14u);
    }

    TEST_F(CEFUITest, PagesAreSentByName)
    {
        struct Case
        {
            std::int32_t page;
            const char* call;
        };
        // Starts from page 0, so every row is a change.
        const Case cases[] = {
            {4, R"(API.setPage("ban"))"},
            {9, R"(API.setPage(""))"},
            {1, R"(API.setPage("login"))"},
            {2, R"(API.setPage("signup"))"},
            {3, R"(API.setPage("recovery"))"},
            {5, R"(API.setPage("serverInterface"))"},
            {6, R"(API.setPage(""))"},
            {-1, R"(API.setPage(""))"},
            {0, R"(API.setPage("interface"))"},
        };
        auto browser = AttachQuietly();
        for (const Case& c : cases)
        {
            // Pages 0 to 5 have names, and any other number, such as 6, 9 or -1, is sent as an
            // empty name. Moving from 6 to -1 still sends a call because changes are compared by
            // number, not by name. Values().page keeps the raw number.
            UI().SetPage(c.page);
            EXPECT_EQ(browser->TakeCalls(), Calls{c.call}) << c.page;
            EXPECT_EQ(UI().Values().page, c.page);
        }
        EXPECT_EQ(PageName(static_cast<std::int32_t>(UIPage::ServerInterface)), "serverInterface");
    }

    TEST_F(CEFUITest, TextsCannotLeaveTheirLiteral)
    {
        auto browser = AttachQuietly();
        UI().SetLoginError(String(U"a\"b\\c\u041F"));
        UI().SetPlayerNickname("Иван\"");
        // The quote is escaped, so the rest of the text stays inside the string literal and cannot
        // close the setServerName call.
        UI().SetServerName("x\");alert(1);//");
        // Squad names are escaped one by one, and an empty name stays an empty string in the
        // array.
        UI().SetPlayerSquad({"a\"", "\\", ""});
        EXPECT_EQ(browser->Calls(), (Calls{
                                        R"(API.setLoginError("a\"b\\c\u{41F}"))",
                                        R"(API.setPlayerNickname("\u{418}\u{432}\u{430}\u{43D}\""))",
                                        R"(API.setServerName("x\");alert(1);//"))",
                                        R"(API.setPlayerSquad(["a\"","\\",""]))",
                                    }));
    }

    TEST_F(CEFUITest, BalancesAreSentAsUnsignedReadings)
    {
        auto browser = AttachQuietly();
        // Each balance is sent as its 32-bit unsigned reading. For example, -1 gives 2^32 - 1 =
        // 4294967295, INT32_MIN gives 2^31 = 2147483648, and -100 gives 2^32 - 100 = 4294967196.
        UI().SetPlayerMoney(-1);
        UI().SetPlayerCoins(std::numeric_limits<std::int32_t>::min());
        UI().SetPlayerRUBC(-100);
        EXPECT_EQ(browser->Calls(), (Calls{
                                        "API.setPlayerMoney(4294967295)",
                                        "API.setPlayerCoins(2147483648)",
                                        "API.setPlayerRUBC(4294967196)",
                                    }));
        // Only the sent text is converted; the stored value keeps its sign.
        EXPECT_EQ(UI().Values().money, -1);
    }

    TEST_F(CEFUITest, AmmoSendsBothNumbersWhenEitherChanges)
    {
        auto browser = AttachQuietly();
        // A change in either number sends both, and the final repeat of 29,60 sends nothing.
        UI().SetPlayerAmmo(30, 90);
        UI().SetPlayerAmmo(30, 60);
        UI().SetPlayerAmmo(29, 60);
        UI().SetPlayerAmmo(29, 60);
        EXPECT_EQ(browser->Calls(), (Calls{
                                        "API.setPlayerAmmo(30,90)",
                                        "API.setPlayerAmmo(30,60)",
                                        "API.setPlayerAmmo(29,60)",
                                    }));
    }

    TEST_F(CEFUITest, FloatsCompareByValueAndARepeatedNaNIsUnchanged)
    {
        auto browser = AttachQuietly();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // NaN never equals itself under ==, yet the second NaN sends nothing, so a repeated NaN
        // counts as unchanged.
        UI().SetPlayerHealth(nan);
        UI().SetPlayerHealth(nan);
        // 0 and -0 are the same number: the stored 0 stays.
        UI().SetPlayerCarHealth(-0.0f);
        UI().SetPlayerCarHealth(-0.0f);
        // Each element of the rectangle is compared like a single float, so signed zeros against
        // the all-zero start send nothing.
        UI().SetNativeMinimapRect({-0.0f, 0.0f, -0.0f, 0.0f});
        // Infinity goes out under its JavaScript name, as NaN does.
        UI().SetPlayerArmour(std::numeric_limits<float>::infinity());
        // Away from zero and back to -0: a change, after which 0 is the same.
        UI().SetPlayerSatiety(-0.0f);
        UI().SetPlayerSatiety(0.0f);
        EXPECT_EQ(browser->TakeCalls(), (Calls{
                                            "API.setPlayerHealth(NaN)",
                                            "API.setPlayerArmour(Infinity)",
                                            "API.setPlayerSatiety(-0)",
                                        }));
        // The stored car health is still +0, not the -0 that was passed in, so an equal value does
        // not replace the stored one.
        EXPECT_FALSE(std::signbit(UI().GetPlayerCarHealth()));

        // Setting the same browser again sends a new full push. Rows 14 and 31 of kStartingResync
        // are the health and car health.
        UI().SetBrowser(browser);
        const Calls resync = browser->Calls();
        ASSERT_EQ(resync.size(), kStartingResync.size());
        EXPECT_EQ(resync[14], "API.setPlayerHealth(NaN)");
        EXPECT_EQ(resync[31], "API.setPlayerCarHealth(0)");
    }

    TEST_F(CEFUITest, NotificationsNameTheirKindAndAreNotKept)
    {
        struct Case
        {
            std::int32_t type;
            std::uint32_t duration;
            const char* call;
        };
        const Case cases[] = {
            {0, 5000, R"(API.addNotification("success","\u{417}\"","\u{422}\\",5000))"},
            {1, 3500, R"(API.addNotification("error","\u{417}\"","\u{422}\\",3500))"},
            {2, 1, R"(API.addNotification("info","\u{417}\"","\u{422}\\",1))"},
            {-1, 0, R"(API.addNotification("info","\u{417}\"","\u{422}\\",0))"},
        };
        // Without a browser a notification goes nowhere.
        UI().AddNotification(0, String(U"lost"), String(U"lost"), 1);

        // AttachQuietly expects exactly the full push, so the notification made without a browser
        // was dropped, not queued.
        auto browser = AttachQuietly();
        for (const Case& c : cases)
        {
            // Type 0 is success and 1 is error; any other type, 2 or -1, is info. Title and text
            // are escaped like other texts, and the duration is sent as given.
            UI().AddNotification(c.type, String(U"З\""), String(U"Т\\"), c.duration);
            EXPECT_EQ(browser->TakeCalls(), Calls{c.call}) << c.type;
        }

        // A later full push repeats values only, never notifications.
        UI().SetBrowser(browser);
        EXPECT_EQ(browser->Calls(), kStartingResync);
    }

    TEST_F(CEFUITest, JsonThePageCannotBeGivenIsRefusedAndThePreviousListKept)
    {
        struct Case
        {
            const char* what;
            nlohmann::json playerList;
            nlohmann::json hotkeysList;
        };
        const Case cases[] = {
            {"invalid UTF-8", nlohmann::json::array({{{"name", "bad\xC3"}}}), nlohmann::json::array({"\xFF"})},
            // What a parse without exceptions gives for a malformed text.
            {"discarded", nlohmann::json::parse("[{", nullptr, false), nlohmann::json::parse("", nullptr, false)},
        };
        const nlohmann::json good = nlohmann::json::array({{{"name", "Ivan"}}});
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            // The fixture resets only once per test, so each case starts from a fresh singleton
            // here.
            Singleton<CEFUI>::Terminate();
            Singleton<CEFUI>::Initialize();
            auto browser = AttachQuietly();
            UI().SetPlayerList(good);
            // A list that cannot become valid JSON text makes the setter throw
            // nlohmann::json::type_error. Nothing is sent, and the stored list stays as it was.
            EXPECT_THROW(UI().SetPlayerList(c.playerList), nlohmann::json::type_error);
            EXPECT_THROW(UI().SetHotkeysList(c.hotkeysList), nlohmann::json::type_error);
            EXPECT_EQ(browser->TakeCalls(), Calls{R"(API.setPlayerList([{"name":"Ivan"}]))"});
            EXPECT_EQ(UI().Values().playerList, good);
            EXPECT_EQ(UI().Values().hotkeysList, nlohmann::json::array());

            // Row 6 is the hotkeys list, still empty, and row 41 is the player list, still the
            // good one.
            UI().SetBrowser(browser);
            const Calls resync = browser->Calls();
            ASSERT_EQ(resync.size(), kStartingResync.size());
            EXPECT_EQ(resync[6], "API.setHotkeysList([])");
            EXPECT_EQ(resync[41], R"(API.setPlayerList([{"name":"Ivan"}]))");
        }
    }

    TEST_F(CEFUITest, GettersReadTheLastValueSetEvenBeforeThePageIsReady)
    {
        // With no browser ever attached, getters return the starting values.
        EXPECT_EQ(UI().GetPlayerMoney(), 67);
        EXPECT_EQ(UI().GetPlayerCoins(), 42);
        EXPECT_EQ(UI().GetDisplayMode(), 1u);
        EXPECT_EQ(UI().GetRecoveryStage(), 1u);
        EXPECT_TRUE(UI().GetLoginLoading());
        EXPECT_TRUE(UI().GetSaveLoginPassword());
        EXPECT_FLOAT_EQ(UI().GetPlayerSatiety(), 100.0f);

        UI().SetPlayerMoney(-5);
        UI().SetPage(5);
        UI().SetPlayerCarFuel(40);
        UI().SetPlayerSatiety(12.5f);
        UI().SetSignupError(String(U"Нет"));
        UI().SetServerName("Velmora RP");
        UI().SetPlayerCarLocked(true);
        EXPECT_EQ(UI().GetPlayerMoney(), -5);
        EXPECT_EQ(UI().GetPage(), 5);
        EXPECT_EQ(UI().GetPlayerCarFuel(), 40u);
        EXPECT_FLOAT_EQ(UI().GetPlayerSatiety(), 12.5f);
        EXPECT_EQ(UI().GetSignupError(), String(U"Нет"));
        EXPECT_EQ(UI().GetServerName(), "Velmora RP");
        EXPECT_TRUE(UI().GetPlayerCarLocked());
    }

    TEST_F(CEFUITest, BrowserIsReplacedDetachedAndReleased)
    {
        auto first = std::make_shared<RecordingBrowser>("first");
        std::weak_ptr<RecordingBrowser> firstAlive = first;
        UI().SetBrowser(first);
        // CEFUI holds its own shared reference, so dropping the local one leaves the browser
        // alive.
        first.reset();
        EXPECT_FALSE(firstAlive.expired());

        auto second = std::make_shared<RecordingBrowser>("second");
        // Replacing the browser releases CEFUI's reference to the first, which had no other owner
        // and is destroyed.
        UI().SetBrowser(second);
        EXPECT_TRUE(firstAlive.expired());
        EXPECT_EQ(second->TakeCalls(), kStartingResync);

        UI().SetHudEnabled(true);
        EXPECT_EQ(second->TakeCalls(), Calls{"API.setHudEnabled(true)"});

        // A null browser detaches: setters only store, and notifications go nowhere.
        UI().SetBrowser(nullptr);
        UI().SetHudEnabled(false);
        UI().AddNotification(0, String(U"a"), String(U"b"), 1);
        EXPECT_EQ(second->Calls(), Calls{});
        EXPECT_FALSE(UI().Values().hudEnabled);
    }

    TEST_F(CEFUITest, TerminateReleasesTheBrowser)
    {
        auto browser = std::make_shared<RecordingBrowser>();
        std::weak_ptr<RecordingBrowser> alive = browser;
        UI().SetBrowser(browser);
        browser.reset();
        EXPECT_FALSE(alive.expired());
        // Terminate releases the singleton's last reference to the browser.
        Singleton<CEFUI>::Terminate();
        EXPECT_TRUE(alive.expired());
    }

    // Records like RecordingBrowser, and the moment the full push hands it
    // the money, has another thread change the money and waits (bounded) for
    // that setter to finish: the point where a setter could overtake the
    // push.
    class OvertakingBrowser : public RecordingBrowser
    {
    public:
        void ExecuteJavaScript(const std::string& code) override
        {
            // Only the starting money call of 67 triggers the thread, and only once, because
            // setter_ is joinable after that. The setter's own call carries 1, so it never matches
            // and cannot start another thread.
            if (code == "API.setPlayerMoney(67)" && !setter_.joinable())
            {
                std::promise<void> finished;
                std::future<void> done = finished.get_future();
                // The lambda is mutable because set_value is non-const, and the promise is moved
                // in because it cannot be copied.
                setter_ = std::thread([finished = std::move(finished)]() mutable {
                    Singleton<CEFUI>::Get().SetPlayerMoney(1);
                    finished.set_value();
                });
                // If the push holds the setter back until it finishes, an unbounded wait here
                // would never return. The push itself is waiting on this call.
                done.wait_for(std::chrono::milliseconds(200));
            }
            RecordingBrowser::ExecuteJavaScript(code);
        }

        void Join()
        {
            // Must run before the browser is destroyed, since destroying a std::thread that is
            // still joinable calls std::terminate.
            setter_.join();
        }

    private:
        std::thread setter_;
    };

    TEST_F(CEFUITest, ValueChangedDuringTheFullPushArrivesAfterIt)
    {
        auto browser = std::make_shared<OvertakingBrowser>();
        UI().SetBrowser(browser);
        browser->Join();

        Calls money;
        for (const std::string& call : browser->Calls())
        {
            // rfind starting at position 0 can only match at the start, so this is a prefix test.
            if (call.rfind("API.setPlayerMoney(", 0) == 0)
            {
                money.push_back(call);
            }
        }
        // The push's 67 arrives first and the setter's 1 after it. The single call beyond the full
        // push shows the setter sent exactly one.
        EXPECT_EQ(money, (Calls{"API.setPlayerMoney(67)", "API.setPlayerMoney(1)"}));
        EXPECT_EQ(browser->Calls().size(), kStartingResync.size() + 1);
    }
}
