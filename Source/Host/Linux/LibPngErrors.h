#pragma once

#include <png.h>

// libpng reports errors by calling back and never returning: OnError writes
// the message into the state given to libpng as its error pointer and jumps
// back to the setjmp of the one function that drives libpng. No C++ object
// with a destructor may be alive in the frames such a jump leaves, and
// everything that outlives it is owned by the caller's frame.
namespace host::libpng
{
    struct ErrorState
    {
        char message[256] = {};
    };

    void SetMessage(ErrorState& state, const char* text);

    // The error and warning callbacks; the error pointer is an ErrorState.
    [[noreturn]] void OnError(png_structp png, png_const_charp text);
    void OnWarning(png_structp png, png_const_charp text);
}
