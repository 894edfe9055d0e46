// Uses the browser back end's frame path (screencast text to bitmap, the PNG
// decoder of the Windows Imaging Component, the dirty rectangles), so that
// each Windows build links what it needs (COM and WIC's identifiers) before
// the engine calls it. Linked, never run.
#include "Host/DevTools/FrameDiff.h"
#include "Host/DevTools/PngDecoder.h"
#include "Host/DevTools/ScreencastFrame.h"

namespace
{
    template <typename F>
    F* volatile kept = nullptr;

    // A store of the function's address that the compiler may not leave out:
    // the linker has to resolve it.
    template <typename F>
    void Use(F* function)
    {
        kept<F> = function;
    }

    std::vector<host::browser::Rect> NextOf(host::devtools::FrameDiff& diff, const host::devtools::Bitmap& frame)
    {
        return diff.Next(frame);
    }
}

int main()
{
    Use(&host::devtools::DecodePng);
    Use(&host::devtools::DecodeScreencastFrame);
    Use(&host::devtools::PremultipliedRgbaToStraightBgra);
    Use(&NextOf);
    return 0;
}
