#include "Client/Private/UI/UserInterface.h"

#include "Client/Private/Rendering/Nametags.h"
#include "Client/Private/Rendering/RenderingManager.h"
#include "Client/Private/UI/CEFUI.h"
#include "Client/Private/UI/ChatWindow.h"
#include "Host/Public/System.h"

void UserInterface::Initialize()
{
    // The interface singletons in their order; those not built yet join here
    // in their places (HUD after CEFUI, the server interface before the name
    // tags, the hotkeys panel last).
    Singleton<CEFUI>::Initialize();
    Singleton<ChatWindow>::Initialize();
    Singleton<Nametags>::Initialize();
    Singleton<RenderingManager>::Get().AddLayer(&Singleton<ChatWindow>::Get(), kChatWindowLayer);
}

void UserInterface::Terminate()
{
    Singleton<Nametags>::Terminate();
    Singleton<ChatWindow>::Terminate();
    Singleton<CEFUI>::Terminate();
}

void UserInterface::GiveMoney(std::int32_t amount)
{
    const auto sum =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(money_.load()) + static_cast<std::uint32_t>(amount));
    money_ = sum;
    Singleton<CEFUI>::Get().SetPlayerMoney(sum);
}

void UserInterface::ResetMoney()
{
    money_ = 0;
    Singleton<CEFUI>::Get().SetPlayerMoney(0);
}

void UserInterface::AddPlayer()
{
    SetPlayersCount(playersCount_ + 1);
}

void UserInterface::RemovePlayer()
{
    // A quit the server reports for a player it never announced leaves the
    // count at zero.
    const std::uint32_t count = playersCount_;
    SetPlayersCount(count == 0 ? 0 : count - 1);
}

void UserInterface::SetPlayersCount(std::uint32_t count)
{
    playerListDirty_ = true;
    const std::uint32_t previous = playersCount_.exchange(count);
    const std::uint32_t now = host::system::TimeGetTime();
    if (now - playersCountSentAt_ < kPlayersCountInterval && count > previous && count - previous < kPlayersCountJump)
    {
        return;
    }
    playersCountSentAt_ = now;
    Singleton<CEFUI>::Get().SetPlayersCount(count);
}
