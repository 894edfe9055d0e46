#include "Client/Private/Startup.h"

#include "Client/Private/LogFileLocation.h"
#include "Host/Public/Console.h"
#include "Shared/Public/Logger.h"

void RunStartup()
{
    host::console::Setup();
    Singleton<Logger>::Initialize(ChooseLogFilePath());
    LOG_INFO("Starting VELMORA Client 3.0.2.6");
}

void RunShutdown()
{
    Singleton<Logger>::Terminate();
}
