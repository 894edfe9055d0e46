/*
 * Checks the path from a screencast frame's text to a Bitmap: the base64 text is decoded to PNG
 * bytes, the PNG is read within a width and height limit, and its premultiplied RGBA samples
 * become straight BGRA. Frames that fail any step must raise FrameError, whose text names the
 * step. PremultipliedRgbaToStraightBgra is also tested on its own, over a whole buffer and over
 * single-pixel spans.
 */
#include "Host/DevTools/ScreencastFrame.h"
#include "Shared/Public/Base64.h"
#include "Support/PngFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using host::devtools::Bitmap;
        using host::devtools::DecodeScreencastFrame;
    using host::devtools::FrameError;
    using png_fixture::Picture;

    using Pixel = std::array<std::uint8_t, 4>;

    // Used for both sides, so the refusal text reads "larger than 4096x4096".
    constexpr std::uint32_t kLimit = 4096;

    // An 8-bit RGBA picture whose pixels are listed row by row.
    Picture RgbaPicture(std::uint32_t width, std::uint32_t height, std::vector<Pixel> pixels)
    {
        Picture picture;
        picture.width = width;
        picture.height = height;
        // The pixel list is moved into the sampler, so the picture holds its own copy after this
        // function returns. at() makes a coordinate beyond the list throw rather than read past
        // it.
        picture.samples = [width, pixels = std::move(pixels)](std::uint32_t x, std::uint32_t y) {
            const Pixel& pixel = pixels.at(y * width + x);
            return std::vector<std::uint16_t>(pixel.begin(), pixel.end());
        };
        return picture;
    }

    // A frame as the page's screencast sends it.
    std::string FrameText(const Picture& picture)
    {
        // PNG-encodes the picture, then base64-encodes it, giving the form in which a screencast
        // frame's data arrives.
        return base64::Encode(png_fixture::Encode(picture));
    }

    Pixel PixelAt(const Bitmap& bitmap, std::int32_t x, std::int32_t y)
    {
        // Row-major, 4 bytes per pixel: in a 3-pixel-wide bitmap, (1, 1) starts at (1 * 3 + 1) * 4
        // = 16.
        const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.width) +
                                static_cast<std::size_t>(x)) *
                               4;
        return {bitmap.bgra.at(at), bitmap.bgra.at(at + 1), bitmap.bgra.at(at + 2), bitmap.bgra.at(at + 3)};
    }

    struct ColourCase
    {
        const char* name;
        Pixel premultipliedRgba;
        Pixel straightBgra;
    };

    // Straight colour is premultiplied colour * 255 / alpha, rounded to the
    // nearest with halves up and capped at 255; fully transparent pixels are
    // zero whatever their colour bytes hold.
    TEST(ScreencastFrame, PremultipliedColourBecomesStraightBgra)
    {
        // For the capped case, 200 * 255 / 128 is about 398 and 129 * 255 / 128 about 257, both
        // held at 255.
        const std::vector<ColourCase> cases{
            {"CSS red at half opacity", {128, 0, 0, 128}, {0, 0, 255, 128}},
            {"opaque colours only trade places", {10, 20, 30, 255}, {30, 20, 10, 255}},
            {"opaque white", {255, 255, 255, 255}, {255, 255, 255, 255}},
            {"opaque black", {0, 0, 0, 255}, {0, 0, 0, 255}},
            {"transparent black", {0, 0, 0, 0}, {0, 0, 0, 0}},
            {"transparent with colour left in it", {200, 100, 50, 0}, {0, 0, 0, 0}},
            {"alpha 1, colour 1 is full", {1, 0, 1, 1}, {255, 0, 255, 1}},
            {"64 / 128 is exactly half way: 127.5 rounds up", {64, 0, 0, 128}, {0, 0, 128, 128}},
            {"1 / 2 rounds up too", {0, 1, 0, 2}, {0, 128, 0, 2}},
            {"127 / 254 is 127.5", {0, 0, 127, 254}, {128, 0, 0, 254}},
            {"1 / 3 is 85, 2 / 3 is 170", {1, 2, 0, 3}, {0, 170, 85, 3}},
            {"5 / 200 is 6.375, down", {5, 0, 0, 200}, {0, 0, 6, 200}},
            {"7 / 200 is 8.925, up", {7, 0, 0, 200}, {0, 0, 9, 200}},
            {"254 / 254 is full", {254, 254, 0, 254}, {0, 255, 255, 254}},
            {"colour above alpha is capped", {200, 129, 255, 128}, {255, 255, 255, 128}},
        };
        // A count that is no multiple of four or two: the pixels after the
        // last whole group are converted too.
        ASSERT_EQ(cases.size() % 4, 3u);
        // All cases go into one row, one pixel each, so a single decode checks them all.
        std::vector<Pixel> pixels;
        for (const ColourCase& testCase : cases)
        {
            pixels.push_back(testCase.premultipliedRgba);
        }
        const auto width = static_cast<std::uint32_t>(pixels.size());
        // The frame is 15x1, far inside the limit.
        const Bitmap bitmap = DecodeScreencastFrame(FrameText(RgbaPicture(width, 1, pixels)), kLimit, kLimit);
        ASSERT_EQ(bitmap.width, static_cast<std::int32_t>(width));
        ASSERT_EQ(bitmap.height, 1);
        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            SCOPED_TRACE(cases[i].name);
            EXPECT_EQ(PixelAt(bitmap, static_cast<std::int32_t>(i), 0), cases[i].straightBgra);
        }
    }

    // Every colour value under every alpha, converted as one buffer (as a
    // frame is) and one pixel at a time, against the rounding done with exact
    // integer division.
    TEST(ScreencastFrame, EveryColourUnderEveryAlphaRoundsToTheNearest)
    {
        // 256 alphas by 256 colours give 65536 pixels. Red sweeps every value while green and blue
        // hold other values, so a mix-up of channels shows.
        std::vector<std::uint8_t> premultiplied;
        for (std::uint32_t alpha = 0; alpha < 256; ++alpha)
        {
            for (std::uint32_t colour = 0; colour < 256; ++colour)
            {
                premultiplied.insert(premultiplied.end(),
                                     {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(255 - colour),
                                      static_cast<std::uint8_t>(colour / 2), static_cast<std::uint8_t>(alpha)});
            }
        }
        // The whole buffer is converted in one call, and a copy one 4-byte span at a time. Both
        // must match the reference, so a one-pixel input is covered as well as a long one.
        std::vector<std::uint8_t> whole = premultiplied;
        host::devtools::PremultipliedRgbaToStraightBgra(whole);
        std::vector<std::uint8_t> single = premultiplied;
        for (std::size_t at = 0; at < single.size(); at += 4)
        {
            host::devtools::PremultipliedRgbaToStraightBgra(std::span<std::uint8_t>(single).subspan(at, 4));
        }

        const auto straight = [](std::uint32_t colour, std::uint32_t alpha) -> std::uint8_t {
            if (alpha == 0)
            {
                return 0;
            }
            // Halves round up because alpha is added to twice the product before dividing by twice
            // the alpha. For 64 under alpha 128: (32640 + 128) / 256 = 128. For 5 under alpha 200:
            // (2550 + 200) / 400 = 6.
            const std::uint32_t rounded = (2 * colour * 255 + alpha) / (2 * alpha);
            return static_cast<std::uint8_t>(rounded < 255 ? rounded : 255);
        };
        // Only the first 10 mismatches are reported, so a broken conversion does not flood the
        // output.
        int wrong = 0;
        for (std::size_t at = 0; at < premultiplied.size(); at += 4)
        {
            const std::uint32_t alpha = premultiplied[at + 3];
            // The reference swaps red and blue into BGRA order and keeps alpha as it is.
            const Pixel expected{straight(premultiplied[at + 2], alpha), straight(premultiplied[at + 1], alpha),
                                 straight(premultiplied[at], alpha), static_cast<std::uint8_t>(alpha)};
            for (const std::vector<std::uint8_t>* converted : {&whole, &single})
            {
                const Pixel actual{(*converted)[at], (*converted)[at + 1], (*converted)[at + 2], (*converted)[at + 3]};
                if (actual != expected && ++wrong <= 10)
                {
                    ADD_FAILURE() << (converted == &whole ? "in the buffer: " : "alone: ") << "RGBA "
                                  << int{premultiplied[at]} << "," << int{premultiplied[at + 1]} << ","
                                  << int{premultiplied[at + 2]} << "," << alpha;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    // Rows come top first, each pixel in its column, and pictures stored
    // without alpha count as opaque.
    TEST(ScreencastFrame, PixelsKeepTheirPlaces)
    {
        Picture picture;
        picture.width = 3;
        picture.height = 2;
        // An RGB picture stores no alpha, so every pixel must come out with alpha 255. Opaque
        // pixels also need no colour scaling, so samples pass straight through.
        picture.colourType = png_fixture::kRgb;
        picture.samples = [](std::uint32_t x, std::uint32_t y) {
            return std::vector<std::uint16_t>{static_cast<std::uint16_t>(10 * x + y), 7, 200};
        };
        const Bitmap bitmap = DecodeScreencastFrame(FrameText(picture), kLimit, kLimit);
        ASSERT_EQ(bitmap.width, 3);
        ASSERT_EQ(bitmap.height, 2);
        ASSERT_EQ(bitmap.bgra.size(), 3u * 2u * 4u);
        for (std::int32_t y = 0; y < 2; ++y)
        {
            for (std::int32_t x = 0; x < 3; ++x)
            {
                // For example, (2, 1) has red 21 and comes out as B 200, G 7, R 21, A 255.
                EXPECT_EQ(PixelAt(bitmap, x, y), (Pixel{200, 7, static_cast<std::uint8_t>(10 * x + y), 255}))
                    << x << "," << y;
            }
        }
    }

    struct RefusedFrame
    {
        const char* name;
        std::string text;
        const char* reason; // a part of the error text
    };

    TEST(ScreencastFrame, FramesThatCannotBeShownAreRefusedWithAReason)
    {
        // A valid 2x1 PNG that the truncated and reworded cases are cut from.
        const std::vector<std::uint8_t> sound = png_fixture::Encode(RgbaPicture(2, 1, {{1, 2, 3, 4}, {5, 6, 7, 8}}));
        const std::string soundText = base64::Encode(sound);
        const std::vector<std::uint8_t> cut(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(sound.size() / 2));
        const std::vector<std::uint8_t> text{'<', 'h', 't', 'm', 'l', '>'};

        // The empty text decodes as base64 but gives no bytes, so it fails as not a PNG. Each
        // oversize case exceeds the limit on one side only.
        const std::vector<RefusedFrame> cases{
            {"a character outside the alphabet", "iVBO!w0K", "not base64"},
            {"a length that is not a multiple of four", soundText.substr(0, soundText.size() - 1), "not base64"},
            {"a line break inside", soundText.substr(0, 8) + "\n" + soundText.substr(8), "not base64"},
            {"padding in the middle", "QQ==" + soundText, "not base64"},
            {"no text", "", "not a PNG"},
            {"base64 of a page", base64::Encode(text), "not a PNG"},
            {"half a PNG", base64::Encode(cut), "truncated"},
            {"wider than allowed", base64::Encode(png_fixture::Black(kLimit + 1, 1)), "larger than 4096x4096"},
            {"taller than allowed", base64::Encode(png_fixture::Black(1, kLimit + 1)), "larger than 4096x4096"},
        };
        for (const RefusedFrame& testCase : cases)
        {
            SCOPED_TRACE(testCase.name);
            try
            {
                DecodeScreencastFrame(testCase.text, kLimit, kLimit);
                ADD_FAILURE() << "decoded";
            }
            catch (const FrameError& error)
            {
                // Only the reason's substring is checked, so the rest of the message may vary. An
                // exception of another type escapes this catch and fails the test.
                EXPECT_NE(std::string(error.what()).find(testCase.reason), std::string::npos) << error.what();
            }
        }
    }

    TEST(ScreencastFrame, TheConversionTakesWholePixelsOnly)
    {
        std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6};
        // Six bytes are one and a half pixels. The call must throw, and the check at 748 shows it
        // does so before converting even the first whole pixel.
        EXPECT_THROW(host::devtools::PremultipliedRgbaToStraightBgra(bytes), std::invalid_argument);
        EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
    }
}
