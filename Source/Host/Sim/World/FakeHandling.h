#pragma once

#include "Host/Public/GameAddress.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The game's vehicle handling: its manager with 224-byte records indexed by
// an 8-bit id, the code that reaches them (as bytes, where the client rewrites
// it), the drive-type questions, the lookup by name, the unit conversion and
// the reader of the handling file.
//
// The simulated game runs no machine code. Where the real reader, lookup or
// conversion would run into a jump the client wrote, the simulated one reads
// the jump and calls what is there (the client's function, or the stand-in
// of a stub) with the registers the game would have; where the bytes are
// still the game's, it does what the game's own code does.
namespace host::sim
{
    class FakeHandling
    {
    public:
        // The game's manager and its records.
        static constexpr GameAddress kGameManager = 0xC2B9C8;
        static constexpr GameAddress kGameRecords = kGameManager + 0x14;
        static constexpr std::uint32_t kGameRecordSize = 224;
        static constexpr std::uint32_t kGameEntries = 210;

        struct Conversion
        {
            int count = 0;
            bool rcBandit = false;
            bool bike = false;
        };

        static FakeHandling& Instance();

        // Lays out the game's handling code and places its functions.
        void Install();
        // Only the code bytes, as the image holds them.
        void LayOutCode();

        // The manager the game's code works on: its own, or what the client
        // made it hold instead.
        GameAddress Manager() const;

        // Has the manager read the handling file, through the call the game
        // makes while it starts. Returns the number of lines read.
        std::size_t ReadHandlingFile();

        // The game's lookup by name (0x6F4FD0) on the manager.
        std::int32_t FindHandlingId(const std::string& name) const;
        // The id the vehicle-line reader's lookup gives a handling name.
        std::int32_t VehicleLineHandlingId(const std::string& name) const;
        // The two drive-type questions: whether the front wheels drive, and
        // whether the rear wheels do.
        bool FrontWheelsDrive(std::uint32_t id) const;
        bool RearWheelsDrive(std::uint32_t id) const;

        // What the unit conversion did to the record at `record`.
        std::optional<Conversion> ConversionOf(GameAddress record) const;

    private:
        GameAddress OwnRecord(const std::string& name);
        void Convert(GameAddress manager, GameAddress record);
        void ReadFile(GameAddress manager);

        // The names of the game's own records, by id.
        std::vector<std::string> ownNames_;
        std::map<GameAddress, Conversion> conversions_;
        std::size_t linesRead_ = 0;
    };
}
