// libFuzzer entry: one input is one datagram from the voice server.
#include "VoiceFeed.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    voice_fuzz::FeedDatagram({data, size});
    return 0;
}
