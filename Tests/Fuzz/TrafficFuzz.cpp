// libFuzzer entry: one input is one packet received from the server.
#include "TrafficFeed.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    traffic_fuzz::FeedReceivedPacket({data, size});
    return 0;
}
