// Under the address sanitizer's leak checker: allocations the system's OpenGL
// stack (Mesa's EGL and llvmpipe, LLVM, glvnd) makes for the life of the
// process and never hands back. The simulated device's context lives until
// the process ends, as a game's does. Without the sanitizer nothing asks.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libEGL_mesa.so\n"
           "leak:libgallium\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libglapi.so\n"
           "leak:libGLdispatch.so\n"
           "leak:libEGL.so\n"
           "leak:libOpenGL.so\n";
}
