#pragma once

#include <cstdint>
#include <span>

// The models fuzzer's input is one definition file's bytes. The file is read
// as an object, a ped and a vehicle definition, each the way the models
// managers read their files; a failure must be the two lines the game logs.
namespace models_fuzz
{
    void FeedDefinitionFile(std::span<const std::uint8_t> input);
}
