#pragma once

#include <stdexcept>

namespace host::devtools
{
    // A screencast frame that cannot be shown: its text is not base64, its
    // bytes are not a whole PNG, or its picture is larger than allowed. The
    // message says which.
    class FrameError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };
}
