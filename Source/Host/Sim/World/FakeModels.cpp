/*
 * Simulates the game's model loading. It defines the game functions that register archives, read
 * level files and object and vehicle definition lines, name models, look them up by name, and
 * answer ped stats, races, sound settings and sirens. The model infos themselves are made by
 * FakeModelStores, whose add listener (set in Install) calls Added, which keeps one Model record
 * per id in models_. Find and FindByName map an info back to its record through the game's pointer
 * table rather than a kept address, because infos move with their stores. Install needs the stores
 * already in place, and LoadGameData's first level file brings AddGameModels.
 */
#include "Host/Sim/World/FakeModels.h"

#include "Host/Public/Code.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Public/CallSite.h"
#include "Host/Sim/World/CallSites.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/FakeModelStores.h"
#include "Host/Sim/World/FakeHandling.h"
#include "Host/Sim/World/GameMemory.h"
#include "Shared/Public/GameText.h"
#include "Shared/Public/ModelKey.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>
#include <stdexcept>

namespace host::sim
{
    namespace
    {
        namespace functions = game::functions;
        namespace members = game::members;

        constexpr const char* kAtomicStore = "AtomicModelsStore";
        constexpr const char* kVehicleStore = "VehicleModelsStore";
        constexpr const char* kPedStore = "PedModelsStore";

        // Turns a store name into its index. A name the stores do not know is treated as an error
        // in the simulation itself, so this throws instead of returning an empty value.
        std::size_t StoreIndex(std::string_view name)
        {
            const std::optional<std::size_t> store = FakeModelStores::Find(name);
            if (!store)
            {
                throw std::logic_error("the simulated game has no store named " + std::string(name));
            }
            return *store;
        }

        // The models of the game that custom vehicles and peds refer to by
        // name: two vehicles, and tuning components.
        struct GameModel
        {
            const char* store;
            std::int32_t id;
            const char* name;
        };
        // AddGameModels adds each entry through its store's own add function and then names it,
        // which writes the key that FindByName later compares.
        constexpr GameModel kGameModels[] = {
            {kVehicleStore, 411, "infernus"}, {kVehicleStore, 596, "copcarla"}, {kAtomicStore, 1010, "nto_b_tw"},
            {kAtomicStore, 1025, "wheel_or1"}, {kAtomicStore, 1086, "stereo"},   {kAtomicStore, 1087, "hydralics"},
        };

        // The game's vehicles with a siren.
        constexpr std::array<std::int16_t, 12> kSirenModels = {407, 416, 427, 490, 523, 528,
                                                               544, 596, 597, 598, 599, 601};

        // The game's ped-stat entries, by position.
        constexpr const char* kPedStats[] = {
            "STAT_PLAYER", "STAT_COP", "STAT_MEDIC", "STAT_FIREMAN", "STAT_GANG1", "STAT_GANG2", "STAT_GANG3",
            "STAT_GANG4", "STAT_GANG5", "STAT_GANG6", "STAT_GANG7", "STAT_GANG8", "STAT_GANG9", "STAT_GANG10",
            "STAT_STREET_GUY", "STAT_SUIT_GUY", "STAT_SENSIBLE_GUY", "STAT_GEEK_GUY", "STAT_OLD_GUY",
            "STAT_TOUGH_GUY", "STAT_STREET_GIRL", "STAT_SUIT_GIRL", "STAT_SENSIBLE_GIRL", "STAT_GEEK_GIRL",
            "STAT_OLD_GIRL", "STAT_TOUGH_GIRL", "STAT_TRAMP_MALE", "STAT_TRAMP_FEMALE", "STAT_TOURIST",
            "STAT_PROSTITUTE", "STAT_CRIMINAL", "STAT_BUSKER", "STAT_TAXIDRIVER", "STAT_PSYCHO", "STAT_STEWARD",
            "STAT_SPORTSFAN", "STAT_SHOPPER", "STAT_OLDSHOPPER", "STAT_BEACH_GUY", "STAT_BEACH_GIRL",
            "STAT_SKATER", "STAT_STD_MISSION", "STAT_COWARD_MALE",
        };

        // Ignores case for ASCII letters only, and the lengths must match: with four iterators
        // std::equal is false on a size difference, so "stat_cop" equals "STAT_COP" but "STAT_CO"
        // does not.
        bool SameName(std::string_view a, std::string_view b)
        {
            const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
            return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                              [&](char x, char y) { return upper(x) == upper(y); });
        }

        // The fields of a definition line, split at white space as the
        // game's scanner does.
        std::vector<std::string> Fields(const std::string& line)
        {
            // Extraction with >> skips any run of spaces or tabs, so "  5000   mymodel" gives two
            // fields and a blank line gives none.
            std::istringstream stream(line);
            std::vector<std::string> fields;
            for (std::string field; stream >> field;)
            {
                fields.push_back(field);
            }
            return fields;
        }

        // A field missing from the line reads as 0, and so does a field with no leading digits. An
        // empty line and a line starting "abc" therefore both give id 0.
        std::int32_t Whole(const std::vector<std::string>& fields, std::size_t index, int base = 10)
        {
            if (index >= fields.size())
            {
                return 0;
            }
            return static_cast<std::int32_t>(std::strtol(fields[index].c_str(), nullptr, base));
        }
    }

    FakeModels& FakeModels::Instance()
    {
        // A function-local static gives one instance for the process, built on the first call.
        static FakeModels models;
        return models;
    }

    void FakeModels::Install()
    {
        // A repeated Install starts over with no model records, and archive indexes count from 0
        // again.
        models_.clear();
        archives_.clear();

        DefineFunction(functions::kAddImageToList, [this](GameAddress path, bool notPlayer) {
            // The index is the archive's position before the push: the first registration returns
            // 0 and the third returns 2.
            const auto index = static_cast<std::uint32_t>(archives_.size());
            archives_.push_back(memory::ReadText(path));
            trace::Record({{"type", "image_added"}, {"path", archives_.back()}, {"not_player", notPlayer},
                           {"index", index}});
            return index;
        });
        // The game's own models come with its first level file, as the
        // definition files it lists are read.
        DefineFunction(functions::kLoadLevelFile, [this](GameAddress path) {
            const std::string file = memory::ReadText(path);
            trace::Record({{"type", "level_file"}, {"path", file}});
            // Only an exact, case-sensitive match of kLevelFiles[0] brings the game's own models.
            // Any other level file only leaves a trace record.
            if (file == kLevelFiles[0])
            {
                AddGameModels();
            }
        });
        // Returns the id parsed from the line to the game.
        DefineFunction(functions::kLoadObjectLine, [this](GameAddress line) { return ReadObjectLine(line); });
        DefineFunction(functions::kLoadVehicleLine, [this](GameAddress line) { ReadVehicleLine(line); });
        // The stores' add functions (the ped one is 0x4C67A0) tell of each
        // model info they make.
        FakeModelStores::Instance().SetAddedListener(
            [this](std::size_t store, std::int32_t id, GameAddress) { Added(store, id); });
        DefineFunction(functions::kGetModelInfoByName,
                       [this](GameAddress name, GameAddress indexOut) { return FindByName(name, indexOut); });
        DefineFunction(functions::kSetTexDictionary, [this](GameAddress info, GameAddress name) {
            // Find throws when no recorded id's pointer-table entry equals info, so setting a
            // texture dictionary on an unknown info stops the run.
            Find(info)->textures = memory::ReadText(name);
        });
        DefineFunction(functions::kSetModelInfoName, [this](GameAddress info, GameAddress name) {
            Model* model = Find(info);
            model->name = memory::ReadText(name);
            // The key goes into the info as well as the name kept here, because FindByName
            // compares keys read from the info and never the kept names.
            members::kModelInfoKey.Write(info, ModelKey(model->name));
        });
        DefineFunction(functions::kSetColModel,
                       [this](GameAddress info, GameAddress colModel, bool) { Find(info)->colModel = colModel; });
        DefineFunction(functions::kGetPedStatType, [](GameAddress name) {
            const std::string text = memory::ReadText(name);
            const auto found = std::find_if(std::begin(kPedStats), std::end(kPedStats),
                                            [&](const char* stat) { return SameName(stat, text); });
            // A name that matches no entry maps to 0, which is also STAT_PLAYER's position. Case
            // is ignored, so "stat_cop" gives 1.
            return found == std::end(kPedStats) ? 0 : static_cast<std::int32_t>(found - std::begin(kPedStats));
        });
        // The race follows the first letter of the model name: w, b, h, o.
        DefineFunction(functions::kGetRaceType, [](GameAddress name) {
            const std::string text = memory::ReadText(name);
            const std::string_view races = "wbho";
            const std::size_t race =
                text.empty() ? std::string_view::npos : races.find(static_cast<char>(std::tolower(text[0])));
            // The result is the letter's position in "wbho" plus one: a name starting with 'B'
            // gives 2 and one starting with 'h' gives 3. An empty name or any other first letter
            // gives 0.
            return race == std::string_view::npos ? 0 : static_cast<std::int32_t>(race + 1);
        });
        // Neither data file is parsed. Each call only records which file the game would read.
        DefineFunction(functions::kLoadCarColours, [] { trace::Record({{"type", "game_data"}, {"file", "carcols"}}); });
        DefineFunction(functions::kLoadCarUpgrades, [] { trace::Record({{"type", "game_data"}, {"file", "carmods"}}); });
        DefineFunction(functions::kVehicleHasSiren, [](GameAddress vehicle) {
            // True only for the twelve ids in kSirenModels: model 596 has a siren, 411 does not.
            const std::int16_t model = members::kEntityModelIndex.Read(vehicle);
            return std::find(kSirenModels.begin(), kSirenModels.end(), model) != kSirenModels.end();
        });

        // The sound settings of a game vehicle, by model id; the function runs
        // from its bytes as far as a jump written over its start.
        using SoundSettingsSig = decltype(functions::kGetSoundSettings)::Sig;
        // mov eax, [esp+8]; sub eax, 400
        WriteCode(functions::kGetSoundSettings.address,
                  std::array<std::uint8_t, 9>{0x8B, 0x44, 0x24, 0x08, 0x2D, 0x90, 0x01, 0x00, 0x00});
        // The game's bytes written above compute id - 400, which the redirection may run as far as
        // the jump a hook writes over the function's start.
        DefineFunction(functions::kGetSoundSettings, [](GameAddress destination, std::int32_t id) {
            if (const auto redirected =
                    CallRedirection<SoundSettingsSig>(functions::kGetSoundSettings.address, destination, id))
            {
                // When a client hook redirected the function, its result is returned as it is.
                return *redirected;
            }
            // Otherwise the game table's entry at id - 400 is copied to destination; id 411, for
            // example, reads entry 11.
            memory::Write(destination, game::data::kVehicleSoundSettings.Read(static_cast<std::uint32_t>(id - 400)));
            return destination;
        });

        // Ped model infos answer the animation file through their method
        // table, next to the destructor every kind has.
        const GameAddress pedMethods = FakeModelStores::Instance().MethodTable(StoreIndex(kPedStore));
        using SetAnimFile = decltype(game::slots::kModelInfoSetAnimFile)::Sig;
        // The ped store's method table gets a host function in its SetAnimFile slot. Every ped
        // info shares that table, so any ped's SetAnimFile call lands here and fills that model's
        // animFile.
        memory::Write(pedMethods + game::slots::kModelInfoSetAnimFile.index * sizeof(GameAddress),
                      code::detail::Register(SignatureId<SetAnimFile>(),
                                             std::function<SetAnimFile::Function>([this](GameAddress info, GameAddress name) {
                                                 Find(info)->animFile = memory::ReadText(name);
                                             })));

    }

    void FakeModels::AddGameModels()
    {
        for (const GameModel& model : kGameModels)
        {
            // Add runs the store's own add function, whose listener calls Added first, so the
            // record Name looks up with at() already exists.
            const GameAddress info = FakeModelStores::Instance().Add(StoreIndex(model.store), model.id);
            Name(model.id, info, model.name);
        }
    }

    void FakeModels::LoadGameData()
    {
        for (const char* archive : kArchives)
        {
            const GameText path(archive);
            // Every archive except PLAYER.IMG is registered with notPlayer true. The call goes
            // through the function descriptor, so a client hook on it sees each registration.
            functions::kAddImageToList.Call(path.Address(), archive != std::string_view("MODELS\\PLAYER.IMG"));
        }
        for (const char* file : kLevelFiles)
        {
            const GameText path(file);
            // DEFAULT.DAT comes first, so the game's own models exist before GTA.DAT is read.
            functions::kLoadLevelFile.Call(path.Address());
        }
        // The colour and upgrade files come after every level file.
        functions::kLoadCarColours.Call();
        functions::kLoadCarUpgrades.Call();
    }

    void FakeModels::Added(std::size_t store, std::int32_t id)
    {
        // Adding the same id again replaces its record, which drops the name, textures, anim file
        // and collision model kept for it.
        models_[id] = Model{store, {}, {}, {}, 0};
        // Only ped adds are traced, since objects and vehicles already leave a model_line record.
        if (store == StoreIndex(kPedStore))
        {
            trace::Record({{"type", "model_added"}, {"kind", "ped"}, {"id", id}});
        }
    }

    void FakeModels::Name(std::int32_t id, GameAddress info, const std::string& name)
    {
        // at() throws when the id has no record, that is, when the info was not made through a
        // store add that reached Added.
        models_.at(id).name = name;
        members::kModelInfoKey.Write(info, ModelKey(name));
    }

    std::int32_t FakeModels::ReadObjectLine(GameAddress line)
    {
        const std::string text = memory::ReadText(line);
        trace::Record({{"type", "model_line"}, {"kind", "object"}, {"line", text}});
        const std::vector<std::string> fields = Fields(text);
        // Field 0 is the decimal model id, field 1 the name and field 2 the texture dictionary;
        // "5000 mymodel mytxd" gives id 5000, name "mymodel" and textures "mytxd".
        const std::int32_t id = Whole(fields, 0);
        // The line's model info is made through the game's call of the
        // atomic store's add function.
        const GameAddress info = FakeModelStores::Instance().AddThroughCall(StoreIndex(kAtomicStore), id);
        // A missing name field gives an empty name, and the key of that empty name is still
        // written into the info.
        Name(id, info, fields.size() > 1 ? fields[1] : std::string());
        models_.at(id).textures = fields.size() > 2 ? fields[2] : std::string();
        return id;
    }

    void FakeModels::ReadVehicleLine(GameAddress line)
    {
        const std::string text = memory::ReadText(line);
        trace::Record({{"type", "model_line"}, {"kind", "vehicle"}, {"line", text}});
        const std::vector<std::string> fields = Fields(text);
        const std::int32_t id = Whole(fields, 0);
        // The same layout as an object line, but the info comes from the vehicle store's hooked
        // call.
        const GameAddress info = FakeModelStores::Instance().AddThroughCall(StoreIndex(kVehicleStore), id);
        Name(id, info, fields.size() > 1 ? fields[1] : std::string());
        models_.at(id).textures = fields.size() > 2 ? fields[2] : std::string();
        // The fifth field names the model's handling.
        const std::int32_t handling =
            FakeHandling::Instance().VehicleLineHandlingId(fields.size() > 4 ? fields[4] : std::string());
        // The handling id is narrowed to the member's 16 bits.
        members::kVehicleModelHandlingId.Write(info, static_cast<std::uint16_t>(handling));
        // No colour set until the colour file is read, no upgrade.
        for (std::uint32_t slot = 0; slot < members::kVehicleModelUpgradeSlots; ++slot)
        {
            // -1 marks each upgrade slot as empty.
            members::kVehicleModelUpgrades.At(slot).Write(info, -1);
        }
    }

    GameAddress FakeModels::FindByName(GameAddress name, GameAddress indexOut) const
    {
        // As the game does: by the key of the name, so a model whose key was
        // written directly is found too.
        const std::uint32_t key = ModelKey(memory::ReadText(name));
        // Ids are walked in ascending order, so when two models share a key the lowest id wins.
        // Ids whose pointer-table entry is 0 are skipped.
        for (const auto& [id, model] : models_)
        {
            const GameAddress info = game::data::kModelInfoPointers.Read(static_cast<std::uint32_t>(id));
            if (info != 0 && members::kModelInfoKey.Read(info) == key)
            {
                // An indexOut of 0 means the caller does not want the id back.
                if (indexOut != 0)
                {
                    memory::Write<std::int32_t>(indexOut, id);
                }
                return info;
            }
        }
        // 0 tells the caller that no model has that name's key.
        return 0;
    }

    FakeModels::Model* FakeModels::Find(GameAddress info)
    {
        for (auto& [id, model] : models_)
        {
            // Each id's current pointer-table entry is compared, so a model whose store has moved
            // is still found at its new address.
            if (game::data::kModelInfoPointers.Read(static_cast<std::uint32_t>(id)) == info)
            {
                return &model;
            }
        }
        throw std::runtime_error("the game was handed a model info it never made");
    }

    nlohmann::ordered_json FakeModels::Describe(std::int32_t id) const
    {
        nlohmann::ordered_json record{{"type", "model_info"}, {"id", id}};
        // Ids outside the pointer table's range count as having no info instead of being read.
        const GameAddress info = id >= 0 && static_cast<std::uint32_t>(id) < game::data::kModelInfoPointers.count
                                     ? game::data::kModelInfoPointers.Read(static_cast<std::uint32_t>(id))
                                     : 0;
        const auto found = models_.find(id);
        // A model exists only when it has both a table entry and a record made through Added;
        // either one alone reports exists false.
        if (info == 0 || found == models_.end())
        {
            record["exists"] = false;
            return record;
        }
        const Model& model = found->second;
        record["exists"] = true;
        record["kind"] = FakeModelStores::KindName(model.store);
        // Where the entry leads: one of the counted objects of a store as the
        // game's code finds the store now, or nowhere the game knows.
        const std::optional<std::size_t> holder = FakeModelStores::Instance().Holding(info);
        record["store"] = holder ? nlohmann::ordered_json(game::stores::kModelStores[*holder].name) : nullptr;
        record["key"] = members::kModelInfoKey.Read(info);
        record["name"] = model.name;
        record["textures"] = model.textures;
        if (model.store == StoreIndex(kPedStore))
        {
            record["anim_file"] = model.animFile;
            // True only when the ped's collision model is the game's shared ped collision object.
            record["shared_col_model"] = model.colModel == game::objects::kPedColModel;
            record["ped_type"] = members::kPedModelType.Read(info);
            record["stat_type"] = members::kPedModelStatType.Read(info);
            record["anim_group"] = members::kPedModelAnimGroup.Read(info);
            record["cars_can_drive"] = members::kPedModelCarsCanDrive.Read(info);
            record["flags"] = members::kPedModelFlags.Read(info);
            record["radio"] = {members::kPedModelRadio1.Read(info), members::kPedModelRadio2.Read(info)};
            record["race"] = members::kPedModelRace.Read(info);
            record["voice"] = {members::kPedModelVoiceType.Read(info), members::kPedModelVoiceMin.Read(info),
                               members::kPedModelVoiceMax.Read(info), members::kPedModelVoiceCurrent.Read(info)};
        }
        if (model.store == StoreIndex(kVehicleStore))
        {
            const std::uint8_t sets = members::kVehicleModelColourSetCount.Read(info);
            nlohmann::ordered_json colours = nlohmann::ordered_json::array();
            // The count byte from the info is capped at kVehicleModelColourSets, so a larger count
            // never reads past the colour arrays.
            for (std::uint32_t i = 0; i < std::min<std::uint32_t>(sets, members::kVehicleModelColourSets); ++i)
            {
                colours.push_back({members::kVehicleModelColours[0].At(i).Read(info),
                                   members::kVehicleModelColours[1].At(i).Read(info),
                                   members::kVehicleModelColours[2].At(i).Read(info),
                                   members::kVehicleModelColours[3].At(i).Read(info)});
            }
            record["colour_sets"] = colours;
            nlohmann::ordered_json upgrades = nlohmann::ordered_json::array();
            for (std::uint32_t slot = 0; slot < members::kVehicleModelUpgradeSlots; ++slot)
            {
                upgrades.push_back(members::kVehicleModelUpgrades.At(slot).Read(info));
            }
            record["upgrades"] = upgrades;
            record["handling"] = members::kVehicleModelHandlingId.Read(info);
            // Reports how many bytes of the vehicle info's region the constructor leaves unset are
            // still at their fill value.
            record["unset_bytes"] = FakeModelStores::VehicleBytesLeftUnset(info);
        }
        return record;
    }

    bool FakeModels::VehicleHasSiren(std::int16_t model) const
    {
        // A scratch object with only the model index set stands in for a vehicle. The function
        // defined in Install reads nothing else, and calling through the descriptor lets a hook
        // answer instead.
        const GameAddress vehicle = AllocateObject(0x40);
        members::kEntityModelIndex.Write(vehicle, model);
        return functions::kVehicleHasSiren.Call(vehicle);
    }
}
