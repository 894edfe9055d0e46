#include "Client/Private/Patches/HandlingPatcher.h"

#include "Client/Private/Models/MyHandlingDataManager.h"
#include "Client/Private/Models/VehicleModelsManager.h"
#include "Client/Private/Patches/HandlingCodeRewrites.h"
#include "Host/Public/Boundary.h"
#include "Host/Public/HandlingStubs.h"
#include "Host/Public/Memory.h"
#include "Shared/Public/MemoryPatch.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace
{
    namespace functions = game::functions;
    namespace stubs = host::handling_stubs;
    using RecordKind = MyHandlingDataManager::RecordKind;
    using handling_code::Section;

    MyHandlingDataManager& Table()
    {
        return Singleton<MyHandlingDataManager>::Get();
    }

    // The game hands back the manager the rewritten code holds: the table.
    MyHandlingDataManager& TableAt(GameAddress manager)
    {
        MyHandlingDataManager& table = Table();
        if (manager != table.Address())
        {
            throw std::logic_error(
                fmt::format("the game's handling code passed {:#010x} for the handling table {:#010x}", manager,
                            table.Address()));
        }
        return table;
    }

    char DriveType(std::uint32_t id)
    {
        return game::members::kHandlingDriveType.Read(Table().Entry(static_cast<std::uint16_t>(id)));
    }

    // Where the game's own handling functions now jump, and the call of the
    // vehicle-line reader: game code calling into the client.
    std::int32_t VLM_THISCALL FindHandlingIdEntry(GameAddress, GameAddress name)
    {
        return host::boundary::Enter([&] { return Table().FindHandlingId(host::memory::ReadText(name)); });
    }

    std::int32_t VLM_THISCALL GetHandlingIdEntry(GameAddress, GameAddress name)
    {
        return host::boundary::Enter(
            [&] { return static_cast<std::int32_t>(Table().GetHandlingId(host::memory::ReadText(name))); });
    }

    GameAddress VLM_THISCALL FlyingRecordEntry(GameAddress, std::uint32_t id)
    {
        return host::boundary::Enter(
            [&] { return Table().Record(RecordKind::Flying, static_cast<std::uint16_t>(id)); });
    }

    GameAddress VLM_THISCALL BoatRecordEntry(GameAddress, std::uint32_t id)
    {
        return host::boundary::Enter([&] { return Table().Record(RecordKind::Boat, static_cast<std::uint16_t>(id)); });
    }

    // What the stubs call.
    GameAddress VLM_CDECL BikeRecordEntry(std::uint32_t id)
    {
        return host::boundary::Enter([&] { return Table().Record(RecordKind::Bike, static_cast<std::uint16_t>(id)); });
    }

    // A line of a section of the game's handling file names its handling:
    // the entry of that name, and for the bike, flying and boat sections the
    // entry's record of that kind, each starting with the handling id. An
    // entry made by the car section is the file's, converted at its end.
    GameAddress SectionRecord(GameAddress manager, GameAddress name, std::uint32_t section)
    {
        MyHandlingDataManager& table = TableAt(manager);
        const std::uint16_t id = table.AllocHandlingId(host::memory::ReadText(name));
        GameAddress record = 0;
        switch (static_cast<Section>(section))
        {
        case Section::Car:
            record = table.Entry(id);
            table.SetLoaded(id, true);
            break;
        case Section::Bike:
            record = table.CreateRecord(RecordKind::Bike, id);
            break;
        case Section::Flying:
            record = table.CreateRecord(RecordKind::Flying, id);
            break;
        case Section::Boat:
            record = table.CreateRecord(RecordKind::Boat, id);
            break;
        default:
            throw std::logic_error(fmt::format("no handling file section {}", section));
        }
        host::memory::Write<std::uint32_t>(record, id);
        return record;
    }

    GameAddress VLM_CDECL SectionRecordEntry(GameAddress manager, GameAddress name, std::uint32_t section)
    {
        return host::boundary::Enter([&] { return SectionRecord(manager, name, section); });
    }

    // The game has read its handling file: the custom vehicles come behind
    // its entries, then the game converts the entries its file filled.
    void FileEnd(GameAddress manager)
    {
        MyHandlingDataManager& table = TableAt(manager);
        if (Singleton<VehicleModelsManager>::IsInitialized())
        {
            Singleton<VehicleModelsManager>::Get().RegisterHandling();
        }
        const std::uint32_t count = std::min(table.EntriesInUse(), MyHandlingDataManager::kEntries);
        for (std::uint32_t id = 0; id < count; ++id)
        {
            if (table.IsLoaded(static_cast<std::uint16_t>(id)))
            {
                functions::kHandlingConvertUnits.Call(manager, table.Entry(static_cast<std::uint16_t>(id)));
            }
        }
    }

    void VLM_CDECL FileEndEntry(GameAddress manager)
    {
        host::boundary::Enter([&] { FileEnd(manager); });
    }

    template <typename Sig>
    void Redirect(const host::GameFunction<Sig>& function, host::NativePointer<Sig> ours)
    {
        patch::WriteJump(function.address, host::code::AddressOf<Sig>(ours));
    }
}

void HandlingPatcher::Initialize()
{
    // The game asks these of the manager by handling id.
    frontWheelsHook_.SetTarget(functions::kHasFrontWheelDrive);
    frontWheelsHook_.SetHandler([](DriveTypeHook::Original original, GameAddress manager, std::uint32_t id) {
        return Singleton<MyHandlingDataManager>::IsInitialized() ? DriveType(id) != 'R' : original(manager, id);
    });
    frontWheelsHook_.Install();

    rearWheelsHook_.SetTarget(functions::kHasRearWheelDrive);
    rearWheelsHook_.SetHandler([](DriveTypeHook::Original original, GameAddress manager, std::uint32_t id) {
        return Singleton<MyHandlingDataManager>::IsInitialized() ? DriveType(id) != 'F' : original(manager, id);
    });
    rearWheelsHook_.Install();
}

void HandlingPatcher::Terminate()
{
    // The game's code points into the table for the rest of the process; the
    // hooks answer from it as long as it is there.
}

void HandlingPatcher::ApplyPatches()
{
    const MyHandlingDataManager& table = Table();
    if (tableSlot_ == 0)
    {
        tableSlot_ = host::memory::Allocate(sizeof(GameAddress), host::memory::kReadWrite);
        if (tableSlot_ == 0)
        {
            return;
        }
    }
    host::memory::Write<GameAddress>(tableSlot_, table.Address());

    handling_code::ApplyRewrites(table.Address(), table.Entry(0));

    Redirect(functions::kFindHandlingId, &FindHandlingIdEntry);
    Redirect(functions::kFlyingHandlingRecord, &FlyingRecordEntry);
    Redirect(functions::kBoatHandlingRecord, &BoatRecordEntry);
    patch::WriteCall(game::sites::kVehicleLineHandlingId, &GetHandlingIdEntry);

    const handling_code::StubTargets targets{
        tableSlot_,
        host::code::AddressOf<stubs::RecordOfId>(&BikeRecordEntry),
        host::code::AddressOf<stubs::SectionRecord>(&SectionRecordEntry),
        host::code::AddressOf<stubs::FileEnd>(&FileEndEntry),
    };
    for (const handling_code::StubSite& site : handling_code::StubSites(targets))
    {
        const GameAddress stub = stubs::Place(site.stub);
        if (stub == 0)
        {
            continue;
        }
        patch::FillWithNop(site.site, site.span);
        patch::WriteJump(site.site, stub);
    }
}
