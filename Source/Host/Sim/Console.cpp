#include "Host/Public/Console.h"

#include <cstdio>

void host::console::Setup()
{
    // The simulated process shares the terminal it was started from: standard
    // output already is its console and understands the colour sequences, and
    // there is no console window to show or hide. Line buffering keeps the log
    // readable when the output is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}
