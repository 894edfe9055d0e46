/*
 * Logs why the game's RenderWare camera set-up fails, without changing what the game gets.
 * ApplyPatches redirects the camera creation call to CreateCameraEntry and keeps the old target in
 * createCamera. Only when that works does it install the register hook at the set-up point. The
 * hook's handler, set in Initialize, reads the camera's parts from the registers and logs the
 * first one that is missing.
 */
#include "Client/Private/Patches/ErrorsReporter.h"

#include "Host/Public/Boundary.h"
#include "Host/Public/Code.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Public/PatchSites.h"
#include "Shared/Public/GameAddressFormat.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/MemoryPatch.h"


namespace
{
    using CreateCameraSig = decltype(game::sites::kCreateCamera)::Sig;

    using game::patch_sites::kCameraFrameBuffer;
    using game::patch_sites::kCameraSetUp;

    // The game's camera creation, as the call held it before the patch; kept
    // for the life of the process.
    GameAddress createCamera = 0;

    GameAddress CreateCamera()
    {
        LOG_TRACE("Creating RW Camera...");
        // Calls what the site reached before the patch, so creation itself is unchanged; a zero
        // result is logged and still returned.
        const GameAddress camera = host::code::Call<CreateCameraSig>(createCamera);
        if (camera == 0)
        {
            LOG_ERROR("[CGame::InitialiseRenderWare] RwCameraCreate() failed!");
        }
        return camera;
    }

    GameAddress VLM_CDECL CreateCameraEntry()
    {
        return host::boundary::Enter([] { return CreateCamera(); });
    }

    // The first of the camera's parts that is missing.
    const char* MissingPart(const host::hooks::Registers& registers)
    {
        // The checks stop at the first null, so a missing frame buffer is never read through. Here
        // ecx holds the parent, esi the camera and eax the z-buffer.
        if (registers.ecx == 0)
        {
            return "camera->object.parent is nullptr";
        }
        const GameAddress frameBuffer = host::memory::Read<GameAddress>(registers.esi + kCameraFrameBuffer);
        if (frameBuffer == 0)
        {
            return "camera->frameBuffer is nullptr";
        }
        if (host::memory::Read<GameAddress>(frameBuffer) == 0)
        {
            return "camera->frameBuffer->parent is nullptr";
        }
        if (registers.eax == 0)
        {
            return "camera->zBuffer is nullptr";
        }
        if (host::memory::Read<GameAddress>(registers.eax) == 0)
        {
            return "camera->zBuffer->parent is nullptr";
        }
        return nullptr;
    }
}

void ErrorsReporter::Initialize()
{
    cameraCheck_.SetHandler([](host::hooks::Registers& registers) {
        if (const char* missing = MissingPart(registers))
        {
            LOG_ERROR("[CGame::InitialiseRenderWare/5BD659] {}", missing);
        }
    });
}

void ErrorsReporter::ApplyPatches()
{
    // Without the saved target there is nothing to call on, so the register hook is not installed
    // either.
    if (!patch::RedirectCall(game::sites::kCreateCamera, &CreateCameraEntry, createCamera))
    {
        LOG_ERROR("The camera's creation at {} cannot be redirected, so it is not watched",
                  AsPointer(game::sites::kCreateCamera.address));
        return;
    }
    // Installed after the redirect, so both parts of the watch are in place or neither is.
    cameraCheck_.Install(kCameraSetUp);
}
