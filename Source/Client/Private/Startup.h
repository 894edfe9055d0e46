#pragma once

// The DLL's process-attach work: console, log, command line, the optional
// wait for a debugger, samp.dll, then the client. Failures end the process.
void RunStartup();

// The DLL's process-detach work. A dynamic unload (the process is not
// terminating) ends the process: the system never runs unloaded.
void RunShutdown(bool processTerminating);

// RunShutdown is under way for a process that is terminating. The system's
// own threads may already be gone then (on Windows they are).
bool IsProcessTerminating() noexcept;
