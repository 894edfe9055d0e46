// Cost of the UTF-8 round trip every chat line and log text goes through,
// measured against a plain copy of the same bytes.
#include "Ratios.h"

#include "Shared/Public/String.h"

#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

namespace
{
    // About 200 bytes of a typical role-play chat line: ASCII and Cyrillic.
    constexpr std::string_view kChatLine =
        "[RP] Иван_Петров says: Привет, сосед! Meet me at the Los Santos garage at 21:30, "
        "и захвати инструменты, пожалуйста. /me кивает and leaves the bar.";

    void BM_StringUtf8RoundTrip(benchmark::State& state)
    {
        for (auto _ : state)
        {
            const String text = String::Decode(kChatLine.data(), kChatLine.size(), Encoding::Utf8);
            Buffer encoded = text.Encode(Encoding::Utf8);
            benchmark::DoNotOptimize(encoded.Data());
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                static_cast<std::int64_t>(kChatLine.size()));
    }

    void BM_CopyBytes(benchmark::State& state)
    {
        for (auto _ : state)
        {
            std::vector<char> copy(kChatLine.begin(), kChatLine.end());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                static_cast<std::int64_t>(kChatLine.size()));
    }
}

BENCHMARK(BM_StringUtf8RoundTrip);
BENCHMARK(BM_CopyBytes);

static RegisterRatio r{"String UTF-8 decode+encode vs byte copy", "BM_StringUtf8RoundTrip", "BM_CopyBytes"};
