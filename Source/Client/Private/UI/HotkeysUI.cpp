/*
 * Rebuilds the page's hotkeys list on every game update from the settings and the player's
 * situation, and sends it only when it differs from the list sent last; shownList_ holds that last
 * list and workList_ the one being built. Initialize subscribes OnUpdate and pushes the panel's
 * shown setting once.
 */
#include "Client/Private/UI/HotkeysUI.h"

#include "Client/Private/Game/SA/SA.h"
#include "Client/Private/Settings.h"
#include "Client/Private/UI/CEFUI.h"
#include "Client/Private/UI/KeyName.h"
#include "Host/Public/GameDescriptors.h"

#include <nlohmann/json.hpp>

void HotkeysUI::Initialize()
{
    subscriptions_.Subscribe(&HotkeysUI::OnUpdate, this);
    RefreshHotkeysEnabled();
}

void HotkeysUI::Terminate()
{
    subscriptions_.UnsubscribeAll();
}

void HotkeysUI::RefreshHotkeysEnabled()
{
    const bool shown = Singleton<Settings>::Get().Read([](const Settings::Values& values) { return values.showHotkeys; });
    Singleton<CEFUI>::Get().SetHotkeysEnabled(shown);
}

nlohmann::json HotkeysUI::ToJson(const std::vector<Entry>& entries)
{
    nlohmann::json list = nlohmann::json::array();
    // An empty list yields [].
    for (const Entry& entry : entries)
    {
        list.push_back({{"button", entry.button}, {"description", entry.description}});
    }
    return list;
}

bool HotkeysUI::IsAtVehicle(GameAddress ped, bool inVehicle)
{
    if (inVehicle)
    {
        return true;
    }
    // No ped and no vehicle leaves no position to test around.
    if (ped == 0)
    {
        return false;
    }
    const game::Vector3 at = SA::Position(ped);
    // Vehicles only, the player's own ped left out.
    return game::functions::kTestSphereAgainstWorld.Call(at.x, at.y, at.z, kVehicleReach, ped, false, true, false,
                                                         false, false, false) != 0;
}

void HotkeysUI::OnUpdate(events::game::update&)
{
    struct Wanted
    {
        std::int32_t voiceKey;
        bool inventory;
        bool lock;
    };
    // Cleared rather than recreated, so the vector's storage is reused from frame to frame.
    workList_.clear();
    // One settings read takes all three values together.
    const Wanted wanted = Singleton<Settings>::Get().Read([](const Settings::Values& values) {
        return Wanted{values.voiceHotkey, values.inventoryHotkeyEnabled, values.lockHotkeyEnabled};
    });

    const GameAddress ped = SA::PlayerPed(-1);
    const bool inVehicle = ped != 0 && SA::PedVehicle(ped) != 0;

    workList_.push_back({"Ctrl + K", "Скрыть горячие клавиши"});
    // The voice key is cast unsigned, so a negative setting reaches KeyName as a large number and
    // shows as its digits.
    workList_.push_back({KeyName(static_cast<std::uint32_t>(wanted.voiceKey)), "Микрофон"});
    if (wanted.inventory)
    {
        workList_.push_back({"I", "Инвентарь"});
    }
    if (inVehicle)
    {
        workList_.push_back({"2", "Переключить двигатель"});
    }
    // IsAtVehicle runs only when the lock entry is wanted, and returns at once for a ped inside a
    // vehicle, so the sphere test runs only on foot.
    if (wanted.lock && IsAtVehicle(ped, inVehicle))
    {
        workList_.push_back({"L", "Открыть/Закрыть двери автомобиля"});
    }

    // Entries compare by button and description, in order; an unchanged list sends nothing.
    if (workList_ == shownList_)
    {
        return;
    }
    Singleton<CEFUI>::Get().SetHotkeysList(ToJson(workList_));
    shownList_ = workList_;
}
