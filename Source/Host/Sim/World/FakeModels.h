#pragma once

#include "Host/Public/GameAddress.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The game's model information as far as custom models reach it: the
// archives and level files the game reads while it starts, the readers of
// object and vehicle definition lines, the ped models made by id, the lookup
// by name, and the vehicle colour, upgrade and siren data. Model infos are
// made in the game's model stores and found where the game finds them: in the
// pointer table by model id.
namespace host::sim
{
    class FakeModels
    {
    public:
        static FakeModels& Instance();

        // Places the game's functions; its own models come with its first
        // level file. The model stores (FakeModelStores) must be in place:
        // every model info is made in its kind's store.
        void Install();

        // What the game does with its data files while it starts: the
        // archives, then the level files (the first brings the game's own
        // models), then the vehicle colour and upgrade files, each through
        // the function the client may hook.
        void LoadGameData();

        // Everything the game holds about a model id, as a trace record.
        nlohmann::ordered_json Describe(std::int32_t id) const;
        // Asks the game whether a vehicle of this model has a siren.
        bool VehicleHasSiren(std::int16_t model) const;

        // The game's archives, in registration order.
        static constexpr const char* kArchives[] = {"MODELS\\GTA3.IMG", "MODELS\\GTA_INT.IMG", "MODELS\\PLAYER.IMG"};
        static constexpr const char* kLevelFiles[] = {"DATA\\DEFAULT.DAT", "DATA\\GTA.DAT"};

        // The game's own models, as its first level file brings them.
        void AddGameModels();

    private:
        struct Model
        {
            // The store it was made in.
            std::size_t store = 0;
            std::string name;
            std::string textures;
            std::string animFile;
            GameAddress colModel = 0;
        };

        void Added(std::size_t store, std::int32_t id);
        GameAddress CreateGameModel(std::size_t store, std::int32_t id, const std::string& name);
        void Name(std::int32_t id, GameAddress info, const std::string& name);
        std::int32_t ReadObjectLine(GameAddress line);
        void ReadVehicleLine(GameAddress line);
        GameAddress FindByName(GameAddress name, GameAddress indexOut) const;
        // The model whose entry in the model table is `info`.
        Model* Find(GameAddress info);

        // By model id; what a model info is follows from the model table,
        // since infos move with their stores.
        std::map<std::int32_t, Model> models_;
        std::vector<std::string> archives_;
    };
}
