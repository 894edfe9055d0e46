/*
 * Tests the helpers behind the exported C functions. CopyTextResult is a size query that copies
 * only into a buffer big enough, and GuardExport falls back to a neutral value and logs a line.
 * The UI exports are run both without and with an initialized CEFUI singleton.
 */
#include "Client/Private/Exports/ExportGuard.h"
#include "Client/Private/Exports/TextResult.h"
#include "Client/Private/UI/CEFUI.h"
#include "Client/Public/VelmoraExports.h"

#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    TEST(TextResultTest, TheBufferGetsTheTextOnlyWhenItHoldsItAndItsZero)
    {
        const std::string text = "Привет"; // 12 bytes of UTF-8
        std::vector<char> buffer(20, 'X');
        // The returned size always counts the terminator, 12 bytes of text plus 1 giving 13
        // whatever the buffer; capacities 0 and 12 are too small and leave the buffer untouched.
        EXPECT_EQ(CopyTextResult(text, buffer.data(), 0), 13u);
        EXPECT_EQ(CopyTextResult(text, buffer.data(), 12), 13u);
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(20, 'X'));
        // A null buffer works as a size query.
        EXPECT_EQ(CopyTextResult(text, nullptr, 100), 13u);

        EXPECT_EQ(CopyTextResult(text, buffer.data(), 13), 13u);
        EXPECT_STREQ(buffer.data(), text.c_str());
        // Exactly 13 bytes are written, so the byte after the terminator keeps its filler.
        EXPECT_EQ(buffer[13], 'X');

        // Empty text needs one byte, the terminator alone.
        EXPECT_EQ(CopyTextResult("", buffer.data(), 1), 1u);
        EXPECT_EQ(buffer[0], '\0');
    }

    TEST(ExportGuardTest, AFailureIsLoggedAndGivesTheNeutralResult)
    {
        const LogCapture log;
        EXPECT_EQ(GuardExport("VLM_Test", 7, [] { return 3; }), 3);
        // A std::exception adds its message after "failed: "; any other thrown value logs only the
        // name and "failed".
        EXPECT_EQ(GuardExport("VLM_Test", 7, []() -> int { throw std::runtime_error("broken"); }), 7);
        EXPECT_EQ(GuardExport("VLM_Test", 7, []() -> int { throw 1; }), 7);
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"VLM_Test failed: broken", "VLM_Test failed"}));
    }

    TEST(ExportsTest, InterfaceValuesWithoutTheInterfaceAreNeutral)
    {
        const LogCapture log;
        ASSERT_FALSE(Singleton<CEFUI>::IsInitialized());
        EXPECT_EQ(VLM_UI_GetPlayerMoney(), 0);
        EXPECT_FALSE(VLM_UI_IsLoginLoading());
        char buffer[8] = "XXXXXXX";
        // Without the interface the export returns 0 and leaves the buffer as it was.
        EXPECT_EQ(VLM_UI_GetServerName(buffer, sizeof buffer), 0u);
        EXPECT_STREQ(buffer, "XXXXXXX");
        EXPECT_FALSE(VLM_IsCefReady());
        EXPECT_EQ(VLM_CefCreateBrowser("A", "about:blank", 1), nullptr);
        EXPECT_FALSE(VLM_CefIsBrowserHidden(nullptr));
        VLM_ShowNotification(0, "t", "m", 100);
        // Seven calls produce six lines, so one of them returns its neutral value without logging;
        // the line at index 4 is the browser query refusing a null handle.
        ASSERT_EQ(log.Lines().size(), 6u);
        EXPECT_EQ(log.Lines()[0].message,
                  "VLM_UI_GetPlayerMoney failed: Trying to access uninitialized singleton of type class CEFUI");
        EXPECT_EQ(log.Lines()[4].message, "VLM_CefIsBrowserHidden failed: no browser");
    }

    TEST(ExportsTest, InterfaceValuesAreTheStoredOnes)
    {
        Singleton<CEFUI>::Initialize();
        // The values a freshly initialized interface reports before any setter runs.
        EXPECT_EQ(VLM_UI_GetPlayerMoney(), 67);
        EXPECT_EQ(VLM_UI_GetPlayerCoins(), 42);
        EXPECT_TRUE(VLM_UI_IsLoginLoading());
        EXPECT_EQ(VLM_UI_GetRecoveryStage(), 1u);
        EXPECT_EQ(VLM_UI_GetDisplayMode(), 1u);
        EXPECT_FLOAT_EQ(VLM_UI_GetPlayerSatiety(), 100.0f);

        Singleton<CEFUI>::Get().SetPlayerMoney(-5);
        Singleton<CEFUI>::Get().SetServerName("Сервер");
        Singleton<CEFUI>::Get().SetPage(5);
        EXPECT_EQ(VLM_UI_GetPlayerMoney(), -5);
        EXPECT_EQ(VLM_UI_GetPage(), 5);
        // The six Cyrillic letters take two UTF-8 bytes each, so 12 plus the terminator gives 13.
        EXPECT_EQ(VLM_UI_GetServerName(nullptr, 0), 13u);
        std::vector<char> buffer(13);
        EXPECT_EQ(VLM_UI_GetServerName(buffer.data(), buffer.size()), 13u);
        EXPECT_STREQ(buffer.data(), "Сервер");
        Singleton<CEFUI>::Terminate();
    }
}
