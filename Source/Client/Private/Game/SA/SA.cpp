#include "Client/Private/Game/SA/SA.h"

#include "Host/Public/GameDescriptors.h"
#include "Host/Public/GameStructures.h"
#include "Host/Public/Memory.h"

bool SA::IsMenuOpen()
{
    return game::members::kMenuManagerMenuActive.Read(game::objects::kMenuManager) != 0;
}

bool SA::IsPlaying()
{
    return game::data::kGameState.Read() == game::data::kGameStatePlaying;
}

GameAddress SA::MainWindow()
{
    const GameAddress platform = game::data::kRsGlobal.Read().platform;
    return platform == 0 ? 0 : host::memory::Read<game::PsGlobal>(platform).window;
}
