#pragma once

#include "Shared/Public/Singleton.h"

// The game reads a train track file into a buffer and parses it line by
// line; a file whose last line has no line feed loses that line. The read is
// made to end the text with a line feed.
class ReadAndInterpretTrackFilePatch
{
    friend class Singleton<ReadAndInterpretTrackFilePatch>;

public:
    void ApplyPatches();

private:
    ReadAndInterpretTrackFilePatch() = default;
    void Initialize() {}
    void Terminate() {}
};
