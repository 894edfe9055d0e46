#pragma once

// The DLL's process-attach work: console, log, command line, the optional
// wait for a debugger, samp.dll, then the client. Failures end the process.
void RunStartup();

// The DLL's process-detach work. A dynamic unload (the process is not
// terminating) ends the process: the system never runs unloaded.
void RunShutdown(bool processTerminating);
