#pragma once

#include "Host/Public/GameAddress.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"

// The simulated game with its device taken over by the client, as after
// RenderWare's initialisation: one per benchmark program, shared by every
// benchmark that draws frames. Its fonts are the default font and "Chat".
class TakenOverGame
{
public:
    static TakenOverGame& Get();

    GameAddress Proxy() const;
    GameAddress Device() const;

    // The game's BeginScene, EndScene and Present on `device`.
    static void Frame(GameAddress device);
    // The same with `draw` between the scene's begin and end, where the game
    // and SA:MP draw.
    template <typename Draw>
    static void Frame(GameAddress device, Draw&& draw)
    {
        BeginScene(device);
        draw();
        EndAndPresent(device);
    }

private:
    TakenOverGame();
    static void BeginScene(GameAddress device);
    static void EndAndPresent(GameAddress device);

    LogCapture log_;
    TempDir dir_;
};
