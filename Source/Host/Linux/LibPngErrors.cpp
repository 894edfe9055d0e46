#include "Host/Linux/LibPngErrors.h"

#include <cstdio>

namespace host::libpng
{
    void SetMessage(ErrorState& state, const char* text)
    {
        std::snprintf(state.message, sizeof(state.message), "%s", text != nullptr ? text : "unknown error");
    }

    void OnError(png_structp png, png_const_charp text)
    {
        auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
        // A message set before the jump (a short read) says more than
        // libpng's own.
        if (state->message[0] == '\0')
        {
            SetMessage(*state, text);
        }
        png_longjmp(png, 1);
    }

    void OnWarning(png_structp, png_const_charp)
    {
        // Warnings (a damaged ancillary chunk, say) do not stop the work.
    }
}
