/*
 * Simulates SA:MP's player pool in game memory: the net game points to a pools object, which
 * points to the player pool holding the local player's record inline and, per id, a slot-in-use
 * flag and a pointer to a remote record. Define must run first, since every member offset is
 * resolved from the stored module. Create builds the pool once. SetLocal and SetRemote fill
 * records, creating a remote record on its first use, and SetRemotePosition lazily adds a ped
 * chain. Player colours are not in game memory: they live in colours_, keyed by player object and
 * guarded by mutex_, and the two colour functions registered in Define answer from it.
 */
#include "Host/Sim/World/FakePlayerPool.h"

#include "Host/Public/CodePage.h"
#include "Host/Public/Memory.h"
#include "Host/Public/SampDescriptors.h"
#include "Host/Public/SampStructures.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/FakeEntity.h"
#include "Host/Sim/World/GameMemory.h"
#include "Host/Sim/World/WideText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace host::sim
{
    namespace
    {
        // Size of the pools object that links the net game to the player pool.
        constexpr std::uint32_t kPoolsSize = 0x40;
        // Room for the local record after the arrays in both layouts.
        constexpr std::uint32_t kPlayerPoolSize = 0x3000;
        // One remote player's record and one player object; the player object is only a key into
        // colours_.
        constexpr std::uint32_t kRemoteRecordSize = 0x30;
        constexpr std::uint32_t kPlayerObjectSize = 0x10;
        // SA:MP's ped object up to its game ped, and a game ped up to its
        // last member the client reads.
        constexpr std::uint32_t kSampPedSize = 0x2A8;
        constexpr std::uint32_t kGamePedSize = 0x7A0;
        // Opaque white in 0xRRGGBBAA, which every new player object keeps until a step sets a
        // colour.
        constexpr std::uint32_t kDefaultColour = 0xFFFFFFFF;
    }

    FakePlayerPool& FakePlayerPool::Instance()
    {
        static FakePlayerPool pool;
        return pool;
    }

    void FakePlayerPool::Define(const samp::Module& module)
    {
        // Stored for every later Resolve, so Define must come before Create and the setters.
        module_ = module;
        // Both functions take a player object and answer from the same map, local or remote alike.
        DefineFunction(samp::functions::kLocalPlayerColour.Resolve(module),
                       [this](GameAddress player) { return Colour(player); });
        DefineFunction(samp::functions::kRemotePlayerColour.Resolve(module),
                       [this](GameAddress player) { return Colour(player); });
    }

    void FakePlayerPool::Create(GameAddress netGame)
    {
        // Runs once: a later call, whatever the net game, changes nothing.
        if (pool_ != 0)
        {
            return;
        }
        // Links net game to pools and pools to player pool, the chain SA:MP follows to reach the
        // pool.
        const GameAddress pools = AllocateObject(kPoolsSize);
        pool_ = AllocateObject(kPlayerPoolSize);
        samp::members::kPoolsPlayerPool.Resolve(module_).Write(pools, pool_);
        samp::members::kNetGamePools.Resolve(module_).Write(netGame, pools);

        // The local player object exists from the start, so its colour answers the default before
        // any SetLocal.
        localPlayer_ = NewPlayerObject();
        const GameAddress local = samp::members::kPlayerPoolLocal.Resolve(module_).Address(pool_);
        samp::members::kLocalPlayer.Resolve(module_).Write(local, localPlayer_);
        // The freshly allocated field has capacity 0, so WriteName frees nothing here and stores
        // an empty inline name.
        WriteName(samp::members::kLocalName.Resolve(module_).Address(local), "");
    }

    void FakePlayerPool::RequirePool() const
    {
        if (pool_ == 0)
        {
            // SetLocal, SetRemote, SetRemotePosition and RemoteRecord all throw this before
            // Create; LocalId instead answers 0.
            throw std::runtime_error("SA:MP has no player pool yet: its net game has not been created (a "
                                     "{\"net_game\": true} step creates it)");
        }
    }

    GameAddress FakePlayerPool::NewPlayerObject()
    {
        const GameAddress player = AllocateObject(kPlayerObjectSize);
        // The map is shared with the colour functions, which take the same lock.
        std::lock_guard lock(mutex_);
        colours_[player] = kDefaultColour;
        return player;
    }

    std::uint32_t FakePlayerPool::Colour(GameAddress playerObject)
    {
        std::lock_guard lock(mutex_);
        const auto found = colours_.find(playerObject);
        if (found == colours_.end())
        {
            // An address never handed out by NewPlayerObject is refused rather than answered with
            // a default.
            throw std::logic_error(fmt::format("{:#010x} is no player object of SA:MP's", playerObject));
        }
        return found->second;
    }

    void FakePlayerPool::WriteName(GameAddress field, const std::string& utf8) const
    {
        // A std::string of SA:MP's runtime: short texts inline, longer ones
        // on the heap (what was there before is given back).
        const auto old = memory::Read<samp::MsvcString>(field);
        // A heap buffer is only assumed when capacity exceeds the inline size; anything smaller
        // was inline and has nothing to free.
        if (old.capacity > samp::MsvcString::kInlineCapacity)
        {
            memory::Free(old.text);
        }
        // UTF-8 becomes UTF-16, then the ANSI code page, so size counts ANSI bytes, not UTF-8
        // bytes.
        const std::string ansi = codepage::WideToAnsi(ToUtf16(utf8));
        samp::MsvcString name{};
        name.size = static_cast<std::uint32_t>(ansi.size());
        // A name exactly as long as the inline capacity still fits inline; one byte more goes to
        // the heap.
        if (ansi.size() <= samp::MsvcString::kInlineCapacity)
        {
            std::memcpy(name.inlineText, ansi.data(), ansi.size());
            name.capacity = samp::MsvcString::kInlineCapacity;
        }
        else
        {
            name.text = memory::AllocateText(ansi);
            // Allocation failure throws; by then the old heap text is already freed, but the field
            // still holds its old contents.
            if (name.text == 0)
            {
                throw std::bad_alloc();
            }
            // A heap name's capacity equals its size; being above the inline capacity is what
            // marks it as heap for ReadName and the next WriteName.
            name.capacity = name.size;
        }
        memory::Write(field, name);
    }

    void FakePlayerPool::SetLocal(const SampPlayer& player)
    {
        RequirePool();
        const GameAddress local = samp::members::kPlayerPoolLocal.Resolve(module_).Address(pool_);
        // Id, name, ping and score go into the inline local record; only the colour goes to the
        // map.
        samp::members::kLocalId.Resolve(module_).Write(local, player.id);
        WriteName(samp::members::kLocalName.Resolve(module_).Address(local), player.name);
        samp::members::kLocalPing.Resolve(module_).Write(local, player.ping);
        samp::members::kLocalScore.Resolve(module_).Write(local, player.score);
        std::lock_guard lock(mutex_);
        // Keyed by the local player object made in Create, which SetLocal never replaces.
        colours_[localPlayer_] = player.colour;
    }

    void FakePlayerPool::SetRemote(const SampPlayer& player)
    {
        RequirePool();
        // Ids 0 to 1003 only; 1004 and above throw before any memory is touched.
        if (player.id >= kMaxPlayers)
        {
            throw std::out_of_range(fmt::format("SA:MP has no player slot {}", player.id));
        }
        // A record that already exists is reused, so a second SetRemote for an id only updates its
        // fields.
        GameAddress record = RemoteRecord(player.id);
        if (record == 0)
        {
            record = AllocateObject(kRemoteRecordSize);
            samp::members::kRemotePlayer.Resolve(module_).Write(record, NewPlayerObject());
            samp::members::kPlayerPoolRemote.Resolve(module_).At(player.id).Write(pool_, record);
            samp::members::kPlayerPoolSlotInUse.Resolve(module_).At(player.id).Write(pool_, 1);
            // inUse_ is ordered, so rbegin is the largest id in use: with 3 and 10 in use, adding
            // 5 keeps 10.
            inUse_.insert(player.id);
            samp::members::kPlayerPoolLargestId.Resolve(module_).Write(pool_, *inUse_.rbegin());
        }
        // Every call rewrites the name, freeing the previous heap text if any.
        WriteName(samp::members::kRemoteName.Resolve(module_).Address(record), player.name);
        samp::members::kRemoteScore.Resolve(module_).Write(record, player.score);
        samp::members::kRemotePing.Resolve(module_).Write(record, player.ping);
        const GameAddress object = samp::members::kRemotePlayer.Resolve(module_).Read(record);
        std::lock_guard lock(mutex_);
        // The record's player object was made by NewPlayerObject, so Colour will find it.
        colours_[object] = player.colour;
    }

    void FakePlayerPool::SetRemotePosition(std::uint16_t id, const game::Vector3& position)
    {
        // Throws through RequirePool before the pool exists, and here for an id whose slot is not
        // in use or is out of range.
        const GameAddress record = RemoteRecord(id);
        if (record == 0)
        {
            throw std::runtime_error(fmt::format("SA:MP has no remote player {} to place", id));
        }
        const GameAddress player = samp::members::kRemotePlayer.Resolve(module_).Read(record);
        const auto sampPedMember = samp::members::kRemotePlayerSampPed.Resolve(module_);
        GameAddress sampPed = sampPedMember.Read(player);
        // Both objects of the chain are created on first placement only; later calls just move the
        // existing game ped.
        if (sampPed == 0)
        {
            sampPed = AllocateObject(kSampPedSize);
            sampPedMember.Write(player, sampPed);
        }
        const auto gamePedMember = samp::members::kSampPedGamePed.Resolve(module_);
        GameAddress gamePed = gamePedMember.Read(sampPed);
        if (gamePed == 0)
        {
            gamePed = AllocateObject(kGamePedSize);
            // A new game ped gets its own matrix before SetPosition writes into the ped.
            entity::SetMatrix(gamePed, entity::CreateMatrix());
            gamePedMember.Write(sampPed, gamePed);
        }
        entity::SetPosition(gamePed, position);
    }

    std::uint16_t FakePlayerPool::LocalId() const
    {
        if (pool_ == 0)
        {
            // Before Create there is no record to read, so 0 is answered instead of throwing.
            return 0;
        }
        const GameAddress local = samp::members::kPlayerPoolLocal.Resolve(module_).Address(pool_);
        return samp::members::kLocalId.Resolve(module_).Read(local);
    }

    GameAddress FakePlayerPool::RemoteRecord(std::uint16_t id) const
    {
        RequirePool();
        // Ids past the last slot answer 0 without reading memory; an unused slot answers 0
        // whatever pointer it holds.
        if (id >= kMaxPlayers || samp::members::kPlayerPoolSlotInUse.Resolve(module_).At(id).Read(pool_) == 0)
        {
            return 0;
        }
        return samp::members::kPlayerPoolRemote.Resolve(module_).At(id).Read(pool_);
    }

    std::string FakePlayerPool::ReadName(GameAddress field)
    {
        const auto name = memory::Read<samp::MsvcString>(field);
        // Same rule as WriteName: capacity above the inline size means the text is on the heap,
        // read for exactly size bytes.
        if (name.capacity > samp::MsvcString::kInlineCapacity)
        {
            std::string text(name.size, '\0');
            memory::ReadBytes(name.text, text.data(), text.size());
            return text;
        }
        // The size is clamped so a corrupt size cannot read past the inline buffer.
        return std::string(name.inlineText, std::min<std::size_t>(name.size, samp::MsvcString::kInlineCapacity));
    }
}
