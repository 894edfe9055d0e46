#pragma once

namespace host::console
{
    // Gives the process a console for the log: attaches to the parent's console
    // or creates a hidden one with colour sequences enabled, routes standard
    // output and standard error into it and starts the thread that shows and
    // hides it on Control+Shift+D.
    void Setup();
}
