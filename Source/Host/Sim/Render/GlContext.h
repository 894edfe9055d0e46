#pragma once

#include <stdexcept>

// The OpenGL context the simulated device renders with: OpenGL 3.3 core on
// an EGL display without a window (Mesa's surfaceless platform, else a small
// pbuffer), current on the thread that renders.
namespace host::sim
{
    // EGL or a GL 3.3 core context cannot be had on this machine.
    class GlUnavailable : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    class GlContext
    {
    public:
        // The process's context, created on first use and made current on the
        // calling thread. Throws GlUnavailable.
        static GlContext& Current();

        GlContext(const GlContext&) = delete;
        GlContext& operator=(const GlContext&) = delete;

    private:
        GlContext();
        void MakeCurrent();

        void* display_ = nullptr;
        void* context_ = nullptr;
        void* surface_ = nullptr;
    };
}
