#pragma once

#include "Host/Public/Platform.h"

// Marks a function that velmora.dll exports to the other modules of the game
// process:
//
//   VLM_EXPORT bool VLM_IsCefReady();
//
// Exports are C functions with the C calling convention (cdecl, the caller
// removes the arguments): the export table then names them exactly as they
// are written, with no decoration, and a caller that declares them without a
// convention calls them right. (A stdcall export would be named
// "VLM_IsCefReady@0".) Only names beginning with VLM_ may be exported; the DLL
// is linked so that nothing else is, and `./dev test` checks its export table.
// No exception may leave an export: each catches everything it can raise.
#if defined(_WIN32)
#define VLM_EXPORT extern "C" __declspec(dllexport) VLM_CDECL
#else
#define VLM_EXPORT extern "C"
#endif
