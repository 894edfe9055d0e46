/*
 * Creates, at most once per process, an OpenGL 3.3 core context on an EGL display that has no
 * window, and makes it current on whichever thread asks. Current() builds the object under a mutex
 * on first use and then calls MakeCurrent on every call, so callers call Current() before issuing
 * GL commands. The constructor opens the display with OpenDisplay, initialises it, binds desktop
 * OpenGL, picks an RGBA8 config, creates the context, and creates a 1x1 pbuffer only when neither
 * surfaceless route is available. Each failing step throws GlUnavailable through Fail, which adds
 * the EGL error code.
 */
#include "Host/Sim/Render/GlContext.h"

#include "Host/Sim/Render/Gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace host::sim
{
    namespace
    {
        // Called straight after the failing EGL call, so eglGetError still reports that call's
        // error; {:#06x} prints it as 0x followed by four hex digits.
        [[noreturn]] void Fail(std::string_view what)
        {
            throw GlUnavailable(fmt::format("OpenGL 3.3 through EGL is unavailable: {} (EGL error {:#06x}); the "
                                            "simulated device needs Mesa's EGL and its software rasteriser "
                                            "(libegl-mesa0, libgl1-mesa-dri)",
                                            what, static_cast<unsigned>(eglGetError())));
        }

        // Matches `name` only as a whole entry of the space-separated list, so a search for
        // "EGL_X" is not satisfied by "EGL_X_more". A null list, which eglQueryString returns on
        // failure, counts as not having the extension.
        bool HasExtension(const char* list, std::string_view name)
        {
            if (list == nullptr)
            {
                return false;
            }
            const std::string_view all(list);
            // Each search restarts one character past the last hit, so a partial match earlier in
            // the list does not hide an exact entry further on.
            for (std::size_t at = all.find(name); at != std::string_view::npos; at = all.find(name, at + 1))
            {
                const bool starts = at == 0 || all[at - 1] == ' ';
                const bool ends = at + name.size() == all.size() || all[at + name.size()] == ' ';
                if (starts && ends)
                {
                    return true;
                }
            }
            return false;
        }

        // Sets `surfaceless` to true only when the Mesa surfaceless display was actually obtained;
        // the constructor uses it to choose the config's surface type and to skip the pbuffer.
        EGLDisplay OpenDisplay(bool& surfaceless)
        {
            const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
            surfaceless = HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless");
            if (surfaceless)
            {
                // The EXT entry point is looked up at run time because it is an extension
                // function; without it the default display is used.
                const auto getPlatformDisplay =
                    reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
                if (getPlatformDisplay != nullptr)
                {
                    const EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY,
                                                                  nullptr);
                    if (display != EGL_NO_DISPLAY)
                    {
                        return display;
                    }
                }
            }
            // Cleared again because the surfaceless route may have been advertised and still
            // failed, and the default display then needs a pbuffer-capable config.
            surfaceless = false;
            return eglGetDisplay(EGL_DEFAULT_DISPLAY);
        }
    }

    // The mutex covers both creation and the make-current step. If the constructor throws,
    // `context` stays null and the next call tries again from scratch.
    GlContext& GlContext::Current()
    {
        static GlContext* context = nullptr;
        static std::mutex mutex;
        std::lock_guard lock(mutex);
        if (context == nullptr)
        {
            context = new GlContext();
        }
        context->MakeCurrent();
        return *context;
    }

    // The members are assigned only after every step has succeeded, so a constructor that throws
    // leaves no object behind.
    GlContext::GlContext()
    {
        // The simulated process is a fork of the runner (and the tests render
        // in-process before they fork runs): llvmpipe's rasteriser threads do
        // not survive a fork, so it rasterises on the calling thread.
        setenv("LP_NUM_THREADS", "0", 1);

        bool surfaceless = false;
        const EGLDisplay display = OpenDisplay(surfaceless);
        if (display == EGL_NO_DISPLAY)
        {
            Fail("no EGL display");
        }
        EGLint major = 0;
        EGLint minor = 0;
        if (eglInitialize(display, &major, &minor) != EGL_TRUE)
        {
            Fail("eglInitialize failed");
        }
        if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
        {
            Fail("the display has no desktop OpenGL");
        }

        // On the surfaceless platform no surface type is asked for. On the default display,
        // configs must support pbuffers because whether a pbuffer is needed is decided only after
        // the context exists.
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                           surfaceless ? 0 : EGL_PBUFFER_BIT,
                                           EGL_RENDERABLE_TYPE,
                                           EGL_OPENGL_BIT,
                                           EGL_RED_SIZE,
                                           8,
                                           EGL_GREEN_SIZE,
                                           8,
                                           EGL_BLUE_SIZE,
                                           8,
                                           EGL_ALPHA_SIZE,
                                           8,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configs = 0;
        // Only one matching config is requested; the call can succeed and still match none, which
        // `configs < 1` catches.
        if (eglChooseConfig(display, configAttributes, &config, 1, &configs) != EGL_TRUE || configs < 1)
        {
            Fail("no RGBA8 configuration for desktop OpenGL");
        }

        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                            3,
                                            EGL_CONTEXT_MINOR_VERSION,
                                            3,
                                            EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                            EGL_NONE};
        const EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
        if (context == EGL_NO_CONTEXT)
        {
            Fail("no OpenGL 3.3 core context");
        }

        EGLSurface surface = EGL_NO_SURFACE;
        // The pbuffer is skipped either on the surfaceless platform or when the display supports
        // surfaceless contexts; surface then stays EGL_NO_SURFACE and MakeCurrent binds the
        // context with no surface.
        const bool noSurfaceNeeded =
            surfaceless || HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
        if (!noSurfaceNeeded)
        {
            // Every frame goes to a framebuffer object; the pbuffer only
            // gives the context something to be current on.
            const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
            surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
            if (surface == EGL_NO_SURFACE)
            {
                Fail("no pbuffer surface");
            }
        }

        display_ = display;
        context_ = context;
        surface_ = surface;
    }

    // eglGetCurrentContext reports the calling thread's binding, so the early return only skips
    // threads that already have this context. The void* members are cast back to the EGL handle
    // types here.
    void GlContext::MakeCurrent()
    {
        if (eglGetCurrentContext() == static_cast<EGLContext>(context_))
        {
            return;
        }
        const EGLSurface surface = static_cast<EGLSurface>(surface_);
        if (eglMakeCurrent(static_cast<EGLDisplay>(display_), surface, surface, static_cast<EGLContext>(context_)) !=
            EGL_TRUE)
        {
            Fail("the context cannot be made current");
        }
    }
}
