#pragma once

namespace host::seh::detail
{
    // How many of the system's guards stand over the current thread. A fault
    // inside one belongs to that guard and is never translated.
    int& GuardDepth();

    class GuardDepthScope
    {
    public:
        GuardDepthScope()
        {
            ++GuardDepth();
        }
        ~GuardDepthScope()
        {
            --GuardDepth();
        }
        GuardDepthScope(const GuardDepthScope&) = delete;
        GuardDepthScope& operator=(const GuardDepthScope&) = delete;
    };
}
