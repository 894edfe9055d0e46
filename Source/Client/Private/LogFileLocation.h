#pragma once

#include <string>

// Picks the log file below the current directory: "VELMORA/client.log",
// creating the VELMORA folder when it is missing. Errors while looking at or
// creating the folder are thrown as filesystem errors.
std::string ChooseLogFilePath();
