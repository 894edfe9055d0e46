#pragma once

#include "Host/Public/Direct3D9.h"

// True for a result that succeeded; a failed one is logged as
// "HRESULT Failed (0x...): " with the system's text for it.
bool CheckHResult(host::d3d9::HResult result);
