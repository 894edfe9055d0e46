/*
 * Turns a Direct3D 9 result into a success flag and logs a failed result's code in hexadecimal
 * with the system's UTF-8 message.
 */
#include "Client/Private/Rendering/HResultCheck.h"

#include "Host/Public/System.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/String.h"

bool CheckHResult(host::d3d9::HResult result)
{
    if (!host::d3d9::Failed(result))
    {
        return true;
    }
    const std::uint32_t code = static_cast<std::uint32_t>(result);
    LOG_ERROR("HRESULT Failed (0x{:08X}): {}", code, String(host::system::MessageText(code)).ToString(Encoding::Utf8));
    return false;
}
