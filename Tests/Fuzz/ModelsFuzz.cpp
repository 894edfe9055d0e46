// libFuzzer entry: one input is one model definition file.
#include "ModelsFeed.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    models_fuzz::FeedDefinitionFile({data, size});
    return 0;
}
