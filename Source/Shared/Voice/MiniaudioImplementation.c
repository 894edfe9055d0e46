// miniaudio's implementation, compiled once for the whole program with the
// configuration its target gives every user of the header.
#define MINIAUDIO_IMPLEMENTATION
#include <miniaudio.h>
