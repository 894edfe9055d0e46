#pragma once

// What the DLL's process-attach notification runs: the console, the log and
// the start line.
void RunStartup();

// What the process-detach notification runs.
void RunShutdown();
