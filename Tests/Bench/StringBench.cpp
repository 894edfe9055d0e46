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

    // About 200 bytes of a log line: ASCII with a name in Cyrillic and a dash.
    constexpr std::string_view kLogLine =
        "Loaded 412 object models, 37 ped models and 58 vehicle models from VELMORA/models/definitions "
        "in 1834 ms; player Иван connected from 127.0.0.1:7777 — voice session 5 keys rotated, 0 errors.";

    void RoundTrip(benchmark::State& state, std::string_view bytes)
    {
        for (auto _ : state)
        {
            const String text = String::Decode(bytes.data(), bytes.size(), Encoding::Utf8);
            Buffer encoded = text.Encode(Encoding::Utf8);
            benchmark::DoNotOptimize(encoded.Data());
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                static_cast<std::int64_t>(bytes.size()));
    }

    void Copy(benchmark::State& state, std::string_view bytes)
    {
        for (auto _ : state)
        {
            std::vector<char> copy(bytes.begin(), bytes.end());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                static_cast<std::int64_t>(bytes.size()));
    }

    void BM_StringUtf8RoundTrip(benchmark::State& state)
    {
        RoundTrip(state, kChatLine);
    }

    void BM_CopyBytes(benchmark::State& state)
    {
        Copy(state, kChatLine);
    }

    void BM_StringUtf8RoundTripMostlyAscii(benchmark::State& state)
    {
        RoundTrip(state, kLogLine);
    }

    void BM_CopyBytesMostlyAscii(benchmark::State& state)
    {
        Copy(state, kLogLine);
    }
}

BENCHMARK(BM_StringUtf8RoundTrip);
BENCHMARK(BM_CopyBytes);
BENCHMARK(BM_StringUtf8RoundTripMostlyAscii);
BENCHMARK(BM_CopyBytesMostlyAscii);

static RegisterRatio r{"String UTF-8 decode+encode vs byte copy (chat line, mixed)", "BM_StringUtf8RoundTrip",
                       "BM_CopyBytes"};
static RegisterRatio rAscii{"String UTF-8 decode+encode vs byte copy (log line, mostly ASCII)",
                            "BM_StringUtf8RoundTripMostlyAscii", "BM_CopyBytesMostlyAscii"};
