#pragma once

namespace host
{
#if defined(_WIN32)
    // Code at a GameAddress is real x86 machine code that can be called directly.
    inline constexpr bool kNativeCode = true;
#else
    // Code at a GameAddress is a callable registered with the simulated host.
    inline constexpr bool kNativeCode = false;
#endif
}

#if defined(_WIN32) && defined(__i386__)
#define VLM_CDECL __attribute__((cdecl))
#define VLM_STDCALL __attribute__((stdcall))
#define VLM_THISCALL __attribute__((thiscall))
#else
#define VLM_CDECL
#define VLM_STDCALL
#define VLM_THISCALL
#endif
