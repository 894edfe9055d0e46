/*
 * Gives the engine its command-line switches, and passes the engine's context-ready notification
 * to the CEF singleton.
 */
#include "Client/Private/CEF/MyCefApp.h"

#include "Client/Private/CEF/CEF.h"

void MyCefApp::OnBeforeCommandLineProcessing(host::browser::CommandLine& commandLine)
{
    commandLine.AppendSwitch("allow-file-access-from-files");
    commandLine.AppendSwitch("disable-gpu-compositing");
    commandLine.AppendSwitch("disable-gpu");
    commandLine.AppendSwitch("enable-begin-frame-scheduling");
    commandLine.AppendSwitchWithValue("autoplay-policy", "no-user-gesture-required");
    commandLine.AppendSwitch("do-not-de-elevate");
    commandLine.AppendSwitch("disable-spell-checking");
    // Both spellings of the spell-check switch are passed.
    commandLine.AppendSwitch("disable-spellchecking");
}

void MyCefApp::OnContextInitialized()
{
    // This is the only link between the engine's ready signal and the CEF singleton in this file.
    Singleton<CEF>::Get().OnMyCefAppReady();
}
