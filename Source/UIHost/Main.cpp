// uihost: the browser engine's sub-process program.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // The browser engine that starts this program is not part of the build
    // yet; refuse to run rather than pretend to be a renderer.
    return 1;
}
