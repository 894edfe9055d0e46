// What a browser's screencast frame costs on the way to a paint: base64 text
// to PNG bytes, the PNG decoded, premultiplied RGBA to straight BGRA, and the
// dirty rectangles against the frame before. The baseline is the PNG decode
// alone, the part no back end can skip. The page is 1920x1080 and looks like
// a game UI: transparent over most of the screen, a few panels with text, and
// frames that differ from each other in a line of chat and a caret.
//
// Beside it, the two passes over the pixels against the plain memory passes
// they are measured by: the dirty rectangles against one memcmp of the frame,
// the colour conversion against one memcpy.
#include "Ratios.h"

#include "Host/DevTools/FrameDiff.h"
#include "Host/DevTools/PngDecoder.h"
#include "Host/DevTools/ScreencastFrame.h"
#include "Host/Sim/Render/PngCodec.h"
#include "Shared/Public/Base64.h"
#include "Support/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    namespace devtools = host::devtools;

    constexpr std::uint32_t kWidth = 1920;
    constexpr std::uint32_t kHeight = 1080;

    using Premultiplied = std::array<std::uint8_t, 4>;

    // Premultiplied R, G, B, A pixels of the page, as Chromium writes them.
    class Page
    {
    public:
        Page() : rgba_(std::size_t{kWidth} * kHeight * 4, 0)
        {
        }

        // `colour` over what is there, both premultiplied.
        void Over(std::uint32_t x, std::uint32_t y, Premultiplied colour)
        {
            std::uint8_t* pixel = &rgba_[(std::size_t{y} * kWidth + x) * 4];
            const std::uint32_t keep = 255u - colour[3];
            for (int channel = 0; channel < 4; ++channel)
            {
                pixel[channel] = static_cast<std::uint8_t>(colour[channel] + (pixel[channel] * keep + 127) / 255);
            }
        }

        void Fill(std::uint32_t left, std::uint32_t top, std::uint32_t width, std::uint32_t height,
                  Premultiplied colour)
        {
            for (std::uint32_t y = top; y < top + height; ++y)
            {
                for (std::uint32_t x = left; x < left + width; ++x)
                {
                    Over(x, y, colour);
                }
            }
        }

        // A line of white text: glyphs of strokes with anti-aliased edges.
        void Text(std::uint32_t left, std::uint32_t top, std::uint32_t width, std::mt19937& random)
        {
            std::uniform_int_distribution<std::uint32_t> glyphWidth(5, 9);
            std::uniform_int_distribution<std::uint32_t> coverage(0, 9);
            for (std::uint32_t x0 = left; x0 + 10 < left + width;)
            {
                const std::uint32_t glyph = glyphWidth(random);
                for (std::uint32_t y = top + 3; y < top + 14; ++y)
                {
                    for (std::uint32_t x = x0; x < x0 + glyph - 1; ++x)
                    {
                        const std::uint32_t ink = coverage(random);
                        if (ink >= 6)
                        {
                            // Full strokes and their soft edges.
                            const auto alpha = static_cast<std::uint8_t>(ink == 9 ? 255 : ink * 28);
                            Over(x, y, {alpha, alpha, alpha, alpha});
                        }
                    }
                }
                x0 += glyph + (coverage(random) == 0 ? 6 : 0);
            }
        }

        const std::vector<std::uint8_t>& Rgba() const noexcept
        {
            return rgba_;
        }

    private:
        std::vector<std::uint8_t> rgba_;
    };

    // Two frames of the page: the second has a new chat line and the caret
    // of the chat's input.
    std::array<Page, 2> MakePages()
    {
        std::mt19937 random(7);
        Page page;
        // Chat: black at half opacity, a dozen lines.
        page.Fill(20, 20, 640, 300, {0, 0, 0, 128});
        for (std::uint32_t line = 0; line < 12; ++line)
        {
            page.Text(30, 28 + line * 20, 400 + (line * 37) % 200, random);
        }
        // The chat's input line.
        page.Fill(20, 330, 640, 24, {20, 20, 20, 220});
        // A menu panel, opaque, with a title and a list.
        page.Fill(1400, 200, 440, 640, {24, 28, 40, 255});
        page.Fill(1400, 200, 440, 40, {200, 40, 40, 255});
        for (std::uint32_t line = 0; line < 26; ++line)
        {
            page.Text(1420, 250 + line * 22, 300, random);
        }
        // A HUD bar at the bottom, translucent.
        page.Fill(700, 1020, 520, 40, {10, 10, 10, 180});
        page.Text(720, 1032, 480, random);

        Page next = page;
        next.Fill(20, 28 + 11 * 20, 640, 20, {0, 0, 0, 0});
        next.Text(30, 28 + 11 * 20, 520, random);
        next.Fill(200, 334, 2, 16, {255, 255, 255, 255});
        return {page, next};
    }

    std::vector<std::uint8_t> EncodePng(const Page& page)
    {
        const TempDir dir;
        const std::filesystem::path file = dir.Path() / "frame.png";
        std::string error;
        if (!host::sim::png::Write(file, {kWidth, kHeight, page.Rgba()}, &error))
        {
            throw std::runtime_error(error);
        }
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    struct Frames
    {
        std::array<std::vector<std::uint8_t>, 2> png;
        std::array<std::string, 2> text;
        std::array<devtools::Bitmap, 2> bitmap;

        static const Frames& Get()
        {
            static const Frames frames = Make();
            return frames;
        }

    private:
        static Frames Make()
        {
            Frames frames;
            const std::array<Page, 2> pages = MakePages();
            for (std::size_t i = 0; i < 2; ++i)
            {
                frames.png[i] = EncodePng(pages[i]);
                frames.text[i] = base64::Encode(frames.png[i]);
                frames.bitmap[i] = devtools::DecodeScreencastFrame(frames.text[i], kWidth, kHeight);
            }
            return frames;
        }
    };

    void BM_ScreencastFrameToPaint(benchmark::State& state)
    {
        const Frames& frames = Frames::Get();
        devtools::FrameDiff diff;
        std::size_t next = 0;
        std::size_t rects = 0;
        for (auto _ : state)
        {
            const devtools::Bitmap bitmap = devtools::DecodeScreencastFrame(frames.text[next], kWidth, kHeight);
            rects += diff.Next(bitmap).size();
            benchmark::DoNotOptimize(bitmap.bgra.data());
            next ^= 1;
        }
        state.counters["rects"] = benchmark::Counter(static_cast<double>(rects), benchmark::Counter::kAvgIterations);
        state.counters["png_kib"] = static_cast<double>(frames.png[0].size()) / 1024.0;
    }

    void BM_PngDecodeAlone(benchmark::State& state)
    {
        const Frames& frames = Frames::Get();
        std::size_t next = 0;
        for (auto _ : state)
        {
            const devtools::DecodedImage image = devtools::DecodePng(frames.png[next], kWidth, kHeight);
            benchmark::DoNotOptimize(image.rgba.data());
            next ^= 1;
        }
    }

    void BM_FrameDiffSmallChange(benchmark::State& state)
    {
        const Frames& frames = Frames::Get();
        devtools::FrameDiff diff;
        diff.Next(frames.bitmap[1]);
        std::size_t next = 0;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(diff.Next(frames.bitmap[next]));
            next ^= 1;
        }
    }

    void BM_MemcmpFrame(benchmark::State& state)
    {
        const std::vector<std::uint8_t>& frame = Frames::Get().bitmap[0].bgra;
        const std::vector<std::uint8_t> copy = frame;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(std::memcmp(frame.data(), copy.data(), frame.size()));
        }
    }

    void BM_StraightBgraConversion(benchmark::State& state)
    {
        const devtools::DecodedImage image = devtools::DecodePng(Frames::Get().png[0], kWidth, kHeight);
        std::vector<std::uint8_t> pixels(image.rgba.size());
        for (auto _ : state)
        {
            std::memcpy(pixels.data(), image.rgba.data(), pixels.size());
            devtools::PremultipliedRgbaToStraightBgra(pixels);
            benchmark::DoNotOptimize(pixels.data());
        }
    }

    void BM_MemcpyFrame(benchmark::State& state)
    {
        const std::vector<std::uint8_t>& source = Frames::Get().bitmap[0].bgra;
        std::vector<std::uint8_t> pixels(source.size());
        for (auto _ : state)
        {
            std::memcpy(pixels.data(), source.data(), pixels.size());
            benchmark::DoNotOptimize(pixels.data());
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK(BM_ScreencastFrameToPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecodeAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameDiffSmallChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcmpFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StraightBgraConversion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

static RegisterRatio toPaint{"Screencast frame to paint, 1920x1080 (decode + diff) vs PNG decode alone",
                             "BM_ScreencastFrameToPaint", "BM_PngDecodeAlone"};
static RegisterRatio diffPass{"Dirty rectangles, small change, 1920x1080 vs one memcmp of the frame",
                              "BM_FrameDiffSmallChange", "BM_MemcmpFrame"};
static RegisterRatio conversionPass{"Copy + premultiplied RGBA to straight BGRA vs one memcpy of the frame",
                                    "BM_StraightBgraConversion", "BM_MemcpyFrame"};
