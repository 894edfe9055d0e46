// The order in which the client brings its subsystems up and down.
#include "Client/Private/Client.h"

#include "Client/Private/CEF/CEF.h"
#include "Client/Private/CEF/Lib/LibCEF.h"
#include "Client/Private/ChatCommands.h"
#include "Client/Private/Crashes/CrashHandler.h"
#include "Client/Private/Events/EventsManager.h"
#include "Client/Private/GameWindow.h"
#include "Client/Private/Hotkeys.h"
#include "Client/Private/LoadingScreen.h"
#include "Client/Private/Models/ModelsManager.h"
#include "Client/Private/Patches/PatchesManager.h"
#include "Client/Private/Rendering/RenderingManager.h"
#include "Client/Private/Compat/SAMPFUNCS/SampfuncsCompat.h"
#include "Client/Private/Game/SAMP/NetClient.h"
#include "Client/Private/Game/SAMP/SAMPManager.h"
#include "Client/Private/Paths.h"
#include "Client/Private/Settings.h"
#include "Client/Private/UI/UserInterface.h"
#include "Client/Private/Voice/VoiceChat.h"

#include <filesystem>
#include <system_error>

namespace
{
    // Adapts Singleton<T>::Initialize to the step signature; the client argument goes unused.
    template <typename T>
    void InitializeSingleton(Client&)
    {
        Singleton<T>::Initialize();
    }

    template <typename T>
    void TerminateSingleton()
    {
        Singleton<T>::Terminate();
    }

    // Registers /q, which ends the process with exit code 0. It is the last row, so ChatCommands
    // already exists when it runs.
    void RegisterQuitCommand(Client&)
    {
        // The handler ignores its arguments, so "/q" followed by anything still quits.
        Singleton<ChatCommands>::Get().Register("q", [](const String&) { Client::Exit(); });
    }

    void ApplyPatches(Client&)
    {
        Singleton<PatchesManager>::Get().ApplyPatches();
    }

    // Runs after ModelsManager is initialized and patches are applied, because the table puts it
    // there.
    void LoadModelDefinitions(Client&)
    {
        Singleton<ModelsManager>::Get().LoadDefinitions(Paths::GetModelDefinitionsDirectory());
    }

    // A folder that already exists is not an error. A real failure is thrown, so
    // Client::Initialize logs it and crashes.
    void CreateAppDataFolder(Client&)
    {
        const std::filesystem::path folder = Paths::GetAppDataDirectory();
        // The error_code overload keeps the library from throwing, so the throw below is the one
        // way out.
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
        {
            // The exception carries the folder, so the log shows which path failed.
            throw std::filesystem::filesystem_error("create_directories", folder, error);
        }
    }
}

const std::vector<Client::InitializeStep>& Client::InitializeSteps()
{
    // Built once, on the first call. Client::Initialize runs the rows in turn, and an exception
    // from any row stops the rest. The order matters: CrashHandler comes first, the frame hook
    // precedes every singleton, EventsManager precedes SampfuncsCompat (which subscribes to it),
    // and LibCEF precedes UserInterface. Every row flagged isSingleton has a matching row in
    // TerminateSteps.
    static const std::vector<InitializeStep> steps = {
        {"CrashHandler", &InitializeSingleton<CrashHandler>, true},
        {"FrameHook", [](Client& client) { client.InstallFrameHook(); }, false},
        {"AppDataFolder", &CreateAppDataFolder, false},
        {"EventsManager", &InitializeSingleton<EventsManager>, true},
        {"Settings", &InitializeSingleton<Settings>, true},
        {"PatchesManager", &InitializeSingleton<PatchesManager>, true},
        {"SAMPManager", &InitializeSingleton<SAMPManager>, true},
        {"NetClient", &InitializeSingleton<NetClient>, true},
        {"ModelsManager", &InitializeSingleton<ModelsManager>, true},
        {"RenderingManager", &InitializeSingleton<RenderingManager>, true},
        {"SampfuncsCompat", &InitializeSingleton<SampfuncsCompat>, true},
        {"ApplyPatches", &ApplyPatches, false},
        {"ModelDefinitions", &LoadModelDefinitions, false},
        {"ChatCommands", &InitializeSingleton<ChatCommands>, true},
        {"Hotkeys", &InitializeSingleton<Hotkeys>, true},
        {"LibCEF", &InitializeSingleton<LibCEF>, true},
        {"UserInterface", &InitializeSingleton<UserInterface>, true},
        {"LoadingScreen", &InitializeSingleton<LoadingScreen>, true},
        {"VoiceChat", &InitializeSingleton<VoiceChat>, true},
        {"QuitCommand", &RegisterQuitCommand, false},
    };
    // Returned by reference; the static vector lives for the rest of the process.
    return steps;
}

// Client::Terminate walks these rows in the listed order. CEF and GameWindow appear only here,
// since no start-up row creates them.
const std::vector<Client::TerminateStep>& Client::TerminateSteps()
{
    // The reverse of start-up, with the singletons created later placed where
    // their dependencies demand: CEF just before LibCEF, GameWindow just after
    // PatchesManager.
    static const std::vector<TerminateStep> steps = {
        {"VoiceChat", &TerminateSingleton<VoiceChat>},
        {"LoadingScreen", &TerminateSingleton<LoadingScreen>},
        {"UserInterface", &TerminateSingleton<UserInterface>},
        {"CEF", &TerminateSingleton<CEF>},
        {"LibCEF", &TerminateSingleton<LibCEF>},
        {"Hotkeys", &TerminateSingleton<Hotkeys>},
        {"ChatCommands", &TerminateSingleton<ChatCommands>},
        {"SampfuncsCompat", &TerminateSingleton<SampfuncsCompat>},
        {"RenderingManager", &TerminateSingleton<RenderingManager>},
        {"ModelsManager", &TerminateSingleton<ModelsManager>},
        {"NetClient", &TerminateSingleton<NetClient>},
        {"SAMPManager", &TerminateSingleton<SAMPManager>},
        {"PatchesManager", &TerminateSingleton<PatchesManager>},
        {"GameWindow", &TerminateSingleton<GameWindow>},
        {"Settings", &TerminateSingleton<Settings>},
        {"EventsManager", &TerminateSingleton<EventsManager>},
        {"CrashHandler", &TerminateSingleton<CrashHandler>},
    };
    return steps;
}
