/*
 * Checks the client's start-up and shut-down step lists against fixed master orders. Start-up rows
 * from Client::InitializeSteps only need to appear as a subsequence of kStartupOrder, so a
 * subsystem may be absent but may not be reordered. Shut-down rows must equal kShutdownOrder
 * filtered down to the singletons that start-up declares, plus the entries tied to them.
 */
#include "Client/Private/Client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{
    // The whole start-up order of the client; rows land as their subsystems do.
    const std::vector<std::string> kStartupOrder = {
        "CrashHandler", "FrameHook",     "AppDataFolder",   "EventsManager",  "Settings",      "PatchesManager",
        "SAMPManager",  "NetClient",     "ModelsManager",   "RenderingManager", "SampfuncsCompat",
        "ApplyPatches", "ModelDefinitions", "ChatCommands", "Hotkeys",        "LibCEF",        "UserInterface",
        "LoadingScreen", "VoiceChat",    "DebugManager",    "DebugCommands",  "QuitCommand",
    };

    // Holds GameWindow and CEF, which no start-up row names, so the second test adds them to its
    // filter itself.
    const std::vector<std::string> kShutdownOrder = {
        "DebugCommands", "DebugManager",     "VoiceChat",    "LoadingScreen", "UserInterface", "CEF",
        "LibCEF",        "Hotkeys",          "ChatCommands", "SampfuncsCompat", "RenderingManager", "ModelsManager",
        "NetClient",     "SAMPManager",      "PatchesManager", "GameWindow",  "Settings",      "EventsManager",
        "CrashHandler",
    };

    TEST(ClientOrder, StartupRowsFollowTheFixedOrder)
    {
        std::vector<std::string> names;
        for (const Client::InitializeStep& step : Client::InitializeSteps())
        {
            names.emplace_back(step.name);
        }
        // Each name is searched for only after the previous match, so a row listed earlier in
        // kStartupOrder than the row before it is reported as out of order.
        auto expected = kStartupOrder.begin();
        for (const std::string& name : names)
        {
            expected = std::find(expected, kStartupOrder.end(), name);
            ASSERT_NE(expected, kStartupOrder.end()) << name << " is out of order or unknown";
            ++expected;
        }
    }

    TEST(ClientOrder, ShutdownIsTheReverseWithWindowAndEnginePlacedByTheirDependencies)
    {
        // GameWindow is always expected at shut-down, whether or not any start-up row names it.
        std::set<std::string> singletons = {"GameWindow"};
        bool hasLibCef = false;
        for (const Client::InitializeStep& step : Client::InitializeSteps())
        {
            if (step.isSingleton)
            {
                singletons.emplace(step.name);
                hasLibCef = hasLibCef || step.name == "LibCEF";
            }
        }
        // CEF is expected at shut-down only when LibCEF was started as a singleton.
        if (hasLibCef)
        {
            singletons.emplace("CEF");
        }

        std::vector<std::string> expected;
        // copy_if keeps kShutdownOrder's order, so the comparison checks order as well as
        // membership.
        std::copy_if(kShutdownOrder.begin(), kShutdownOrder.end(), std::back_inserter(expected),
                     [&](const std::string& name) { return singletons.contains(name); });
        std::vector<std::string> actual;
        for (const Client::TerminateStep& step : Client::TerminateSteps())
        {
            actual.emplace_back(step.name);
        }
        EXPECT_EQ(actual, expected);
    }
}
