#include "Host/DevTools/PngDecoder.h"
#include "Support/PngFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The decoder's reading of colour types, depths, interlacing and damaged files
// is tested through the simulated process's PNG reader, which is this decoder
// with the process's limit (PngCodecTests.cpp).
namespace
{
    using host::devtools::DecodePng;
    using host::devtools::FrameError;

    // Width and height are limited each on its own, inclusively, and a
    // header claiming a picture far beyond the limits is refused before its
    // pixels could be allocated (there are none in the data).
    TEST(PngDecoder, TheSizeLimitsAreCheckedPerSideFromTheHeader)
    {
        struct SizeCase
        {
            std::uint32_t width;
            std::uint32_t height;
            bool accepted;
        };
        const std::vector<SizeCase> cases{
            {1920, 1080, true}, {1921, 1080, false}, {1920, 1081, false}, {1, 1, true}, {1080, 1920, false},
        };
        for (const SizeCase& testCase : cases)
        {
            SCOPED_TRACE(std::to_string(testCase.width) + "x" + std::to_string(testCase.height));
            const std::vector<std::uint8_t> png = png_fixture::Black(testCase.width, testCase.height);
            if (testCase.accepted)
            {
                const host::devtools::DecodedImage image = DecodePng(png, 1920, 1080);
                EXPECT_EQ(image.width, testCase.width);
                EXPECT_EQ(image.height, testCase.height);
                EXPECT_EQ(image.rgba.size(), std::size_t{testCase.width} * testCase.height * 4);
            }
            else
            {
                EXPECT_THROW(DecodePng(png, 1920, 1080), FrameError);
            }
        }

        const std::vector<std::uint8_t> giant = png_fixture::Header(0x7FFFFFFF, 0x7FFFFFFF, png_fixture::kRgba, 8);
        try
        {
            DecodePng(giant, 1920, 1080);
            ADD_FAILURE() << "decoded";
        }
        catch (const FrameError& error)
        {
            EXPECT_STREQ(error.what(), "the PNG picture is 2147483647x2147483647 pixels, larger than 1920x1080");
        }
    }

    // Chromium's samples are the page's premultiplied colour: they must
    // arrive unchanged, with no gamma or colour correction for what the file
    // says about its colour space.
    TEST(PngDecoder, SamplesComeAsStoredWhateverTheFileSaysOfItsGamma)
    {
        png_fixture::Picture picture;
        picture.width = 4;
        picture.height = 1;
        picture.samples = [](std::uint32_t x, std::uint32_t) {
            return std::vector<std::uint16_t>{static_cast<std::uint16_t>(60 * x), 100, 7,
                                              static_cast<std::uint16_t>(x == 0 ? 0 : 64 * x - 1)};
        };
        const std::vector<std::uint8_t> plain = png_fixture::Encode(picture);
        // gAMA of 1.0 (100000) and an sRGB chunk, right after the header.
        std::vector<std::uint8_t> described(plain.begin(),
                                            plain.begin() + static_cast<std::ptrdiff_t>(png_fixture::ChunkOffset(plain, "IDAT")));
        for (const std::vector<std::uint8_t>& chunk :
             {png_fixture::Chunk("gAMA", {0x00, 0x01, 0x86, 0xA0}), png_fixture::Chunk("sRGB", {0})})
        {
            described.insert(described.end(), chunk.begin(), chunk.end());
        }
        described.insert(described.end(),
                         plain.begin() + static_cast<std::ptrdiff_t>(png_fixture::ChunkOffset(plain, "IDAT")),
                         plain.end());

        const std::vector<std::uint8_t> expected{0, 100, 7, 0, 60, 100, 7, 63, 120, 100, 7, 127, 180, 100, 7, 191};
        EXPECT_EQ(DecodePng(plain, 4, 1).rgba, expected);
        EXPECT_EQ(DecodePng(described, 4, 1).rgba, expected);
    }
}
