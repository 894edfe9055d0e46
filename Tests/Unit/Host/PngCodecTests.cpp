/*
 * Tests the simulation's PNG codec. Write and Read round-trip straight RGBA through a file, and
 * Decode turns each colour type, bit depth and interlacing produced by png_fixture::Encode into
 * eight-bit RGBA, row by row. Pictures are described by a Picture whose samples callback gives
 * each pixel's channel values, so the expected bytes can be worked out by hand. Damaged input is
 * built from a sound encoding by cutting it short or flipping one bit inside a chunk. Each refusal
 * must come with an error text that contains the expected reason.
 */
#include "Host/Sim/Render/PngCodec.h"
#include "Support/PngFixture.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    namespace png = host::sim::png;
    using png_fixture::Picture;

    using Samples = std::vector<std::vector<std::uint16_t>>;

    // A picture whose pixels are listed row by row.
    Picture Listed(std::uint32_t width, std::uint32_t height, png_fixture::ColourType colourType,
                   std::uint8_t bitDepth, Samples pixels)
    {
        Picture picture;
        picture.width = width;
        picture.height = height;
        picture.colourType = colourType;
        picture.bitDepth = bitDepth;
        // The callback indexes the list row by row as y * width + x; at() throws if a pixel is
        // asked for that the list does not have.
        picture.samples = [width, pixels = std::move(pixels)](std::uint32_t x, std::uint32_t y) {
            return pixels.at(y * width + x);
        };
        return picture;
    }

    std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file in binary mode; a stream that failed to open yields an empty
        // vector.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Straight alpha survives: fully and partly transparent pixels keep their
    // colour bytes.
    png::Image SmallPicture()
    {
        png::Image image;
        image.width = 3;
        image.height = 2;
        // Three by two pixels of four bytes each make 24 bytes, the count the writing test below
        // breaks by removing one.
        image.rgba = {255, 0,  0,   255, 0,  255, 0,  128, 0,   0,   255, 0,
                      10,  20, 30,  40,  50, 60,  70, 80,  250, 251, 252, 253};
        return image;
    }

    TEST(PngCodec, WrittenPixelsAreReadBackUnchanged)
    {
        const TempDir dir;
        const auto file = dir.Path() / "picture.png";
        const png::Image image = SmallPicture();
        std::string error;
        ASSERT_TRUE(png::Write(file, image, &error)) << error;

        const std::optional<png::Image> read = png::Read(file, &error);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(read->width, image.width);
        EXPECT_EQ(read->height, image.height);
        EXPECT_EQ(read->rgba, image.rgba);

        // Decode on the raw file bytes must give the same pixels as Read from the path.
        const std::optional<png::Image> decoded = png::Decode(FileBytes(file), &error);
        ASSERT_TRUE(decoded) << error;
        EXPECT_EQ(decoded->rgba, image.rgba);
    }

    TEST(PngCodec, WritingRefusesPixelsThatDoNotFitTheSizeAndLeavesNoFile)
    {
        const TempDir dir;
        png::Image shortOfPixels = SmallPicture();
        // 23 bytes for 3 x 2 pixels: one short of the 24 needed.
        shortOfPixels.rgba.pop_back();
        png::Image noWidth = SmallPicture();
        noWidth.width = 0;
        for (const png::Image& image : {shortOfPixels, noWidth})
        {
            std::string error;
            EXPECT_FALSE(png::Write(dir.Path() / "bad.png", image, &error));
            EXPECT_FALSE(error.empty());
            // A refused write must leave no file behind, not even a partial one.
            EXPECT_FALSE(std::filesystem::exists(dir.Path() / "bad.png"));
        }

        std::string error;
        // The folder does not exist, so the file cannot be created, and the error says so.
        EXPECT_FALSE(png::Write(dir.Path() / "missing" / "folder.png", SmallPicture(), &error));
        EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    }

    struct ColourCase
    {
        const char* name;
        Picture picture;
        std::vector<std::uint8_t> rgba;
    };

    TEST(PngCodec, EveryColourTypeAndDepthBecomesEightBitRgba)
    {
        using namespace png_fixture;
        // Indexes 0, 1, 2, 1 pick red, green and blue; transparency gives entry 0 alpha 255 and
        // entry 1 alpha 0, so both green pixels come out with alpha 0.
        Picture palette = Listed(2, 2, kPalette, 8, {{0}, {1}, {2}, {1}});
        palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
        palette.transparency = {255, 0}; // the third entry has no alpha given: opaque
        // 2-bit indexes 3, 0, 2 pick the fourth, first and third of four palette colours, each
        // with its own alpha: 40, 10 and 30.
        Picture palette2 = Listed(3, 1, kPalette, 2, {{3}, {0}, {2}});
        palette2.palette = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        palette2.transparency = {10, 20, 30, 40};
        Picture greyKey = Listed(2, 1, kGrey, 8, {{0x40}, {0x41}});
        // For grey the transparency chunk holds one 16-bit value, 0x0040, so pixel 0x40 gets alpha
        // 0 and 0x41 stays opaque.
        greyKey.transparency = {0x00, 0x40};
        Picture rgbKey = Listed(2, 1, kRgb, 8, {{1, 2, 3}, {1, 2, 4}});
        // Three 16-bit values make the transparent colour (1, 2, 3); only the first pixel matches
        // it.
        rgbKey.transparency = {0, 1, 0, 2, 0, 3};

        // Low bit depths scale to the full byte range: a 1-bit 1 becomes 255, and 2-bit values
        // step by 85, so 3 * 85 = 255.
        const std::vector<ColourCase> cases{
            {"palette with transparency", palette, {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255, 0, 255, 0, 0}},
            {"2-bit palette with transparency", palette2, {10, 11, 12, 40, 1, 2, 3, 10, 7, 8, 9, 30}},
            {"1-bit grey",
             Listed(3, 1, kGrey, 1, {{1}, {0}, {1}}),
             {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
            {"2-bit grey", Listed(4, 1, kGrey, 2, {{0}, {1}, {2}, {3}}),
             {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}},
            {"8-bit grey with a transparent value", greyKey, {0x40, 0x40, 0x40, 0, 0x41, 0x41, 0x41, 255}},
            {"grey and alpha", Listed(1, 2, kGreyAlpha, 8, {{7, 8}, {200, 0}}), {7, 7, 7, 8, 200, 200, 200, 0}},
            {"RGB with a transparent colour", rgbKey, {1, 2, 3, 0, 1, 2, 4, 255}},
            // 16-bit samples are scaled, not cut: 0x12FF is 18.9 in eight bits.
            {"16-bit RGB", Listed(2, 1, kRgb, 16, {{0xFFFF, 0x0000, 0x8080}, {0x12FF, 0x4040, 0x0101}}),
             {255, 0, 128, 255, 19, 64, 1, 255}},
            {"16-bit RGBA", Listed(1, 1, kRgba, 16, {{0x0000, 0xFFFF, 0x12FF, 0x8080}}), {0, 255, 19, 128}},
            {"16-bit grey and alpha", Listed(1, 1, kGreyAlpha, 16, {{0x12FF, 0xFFFF}}), {19, 19, 19, 255}},
            {"1x1 RGBA", Listed(1, 1, kRgba, 8, {{9, 8, 7, 6}}), {9, 8, 7, 6}},
        };
        for (const ColourCase& testCase : cases)
        {
            SCOPED_TRACE(testCase.name);
            std::string error;
            // The fixture encodes each picture and the codec decodes it; the decoded size must
            // match the described one.
            const std::optional<png::Image> image = png::Decode(png_fixture::Encode(testCase.picture), &error);
            ASSERT_TRUE(image) << error;
            EXPECT_EQ(image->width, testCase.picture.width);
            EXPECT_EQ(image->height, testCase.picture.height);
            EXPECT_EQ(image->rgba, testCase.rgba);
        }
    }

    // Every pass of Adam7 lands on its own pixels, including the passes a
    // 9x9 picture leaves nearly empty.
    TEST(PngCodec, InterlacedPicturesAreReadInTheirPlaces)
    {
        Picture picture;
        picture.width = 9;
        picture.height = 9;
        picture.colourType = png_fixture::kRgb;
        picture.interlaced = true;
        // Channel values stay within a byte: x * 25 and y * 25 reach 200 and x + 10 * y reaches
        // 88, so the expected bytes are the samples cast directly.
        const auto colour = [](std::uint32_t x, std::uint32_t y) {
            return std::vector<std::uint16_t>{static_cast<std::uint16_t>(x * 25), static_cast<std::uint16_t>(y * 25),
                                              static_cast<std::uint16_t>(x + 10 * y)};
        };
        picture.samples = colour;

        std::string error;
        const std::optional<png::Image> image = png::Decode(png_fixture::Encode(picture), &error);
        ASSERT_TRUE(image) << error;
        std::vector<std::uint8_t> expected;
        for (std::uint32_t y = 0; y < 9; ++y)
        {
            for (std::uint32_t x = 0; x < 9; ++x)
            {
                for (const std::uint16_t sample : colour(x, y))
                {
                    expected.push_back(static_cast<std::uint8_t>(sample));
                }
                // RGB has no alpha channel, so every pixel is opaque.
                expected.push_back(255);
            }
        }
        EXPECT_EQ(image->rgba, expected);
    }

    struct RefusedCase
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason; // a part of the error text
    };

    // size must not exceed bytes.size(); every caller here passes a length within the encoding.
    std::vector<std::uint8_t> Prefix(const std::vector<std::uint8_t>& bytes, std::size_t size)
    {
        return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)};
    }

    // One bit flipped in a chunk; `at` counts from the chunk's length field.
    std::vector<std::uint8_t> Damaged(std::vector<std::uint8_t> file, std::string_view chunk, std::size_t at)
    {
        // ChunkOffset gives the position of the chunk's 4-byte length field; flipping the low bit
        // of one byte damages the chunk without changing the file's size.
        file[png_fixture::ChunkOffset(file, chunk) + at] ^= 0x01;
        return file;
    }

    // One bit flipped in the CRC of a chunk.
    std::vector<std::uint8_t> BadCrc(const std::vector<std::uint8_t>& file, std::string_view chunk)
    {
        const std::size_t at = png_fixture::ChunkOffset(file, chunk);
        // The chunk length is big-endian in the chunk's first four bytes.
        const std::size_t length = (std::size_t{file[at]} << 24) | (std::size_t{file[at + 1]} << 16) |
                                   (std::size_t{file[at + 2]} << 8) | file[at + 3];
        // The length and type take 8 bytes, then come the data and a 4-byte CRC, so 8 + length + 3
        // is the CRC's last byte.
        return Damaged(file, chunk, 8 + length + 3);
    }

    TEST(PngCodec, DataThatIsNotAWholeSoundPngIsRefusedWithAReason)
    {
        using namespace png_fixture;
        const std::vector<std::uint8_t> sound = Encode(Listed(2, 1, kRgb, 8, {{1, 2, 3}, {4, 5, 6}}));
        // Only a header; decoding must refuse on the declared size alone.
        const std::vector<std::uint8_t> huge = Header(16384, 16384, kRgba, 8);
        Picture justTooWide;
        // One pixel past kMaxSide, at the smallest bit depth, so the encoded file stays small.
        justTooWide.width = png::kMaxSide + 1;
        justTooWide.height = 1;
        justTooWide.colourType = kGrey;
        justTooWide.bitDepth = 1;
        justTooWide.samples = [](std::uint32_t, std::uint32_t) { return std::vector<std::uint16_t>{0}; };

        // Cases with an empty reason only require some error text, since searching for an empty
        // string matches at position 0.
        const std::vector<RefusedCase> cases{
            {"no bytes", {}, "not a PNG"},
            {"a text file", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}, "not a PNG"},
            {"a JPEG", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0}, "not a PNG"},
            {"the signature alone", Prefix(sound, 8), "truncated"},
            {"cut inside the pixel data", Prefix(sound, ChunkOffset(sound, "IDAT") + 12), "truncated"},
            {"without its end chunk", Prefix(sound, ChunkOffset(sound, "IEND")), "truncated"},
            // The interlace flag turns from 0 to 1, a value the header may
            // have: only its CRC tells.
            {"a damaged header", Damaged(sound, "IHDR", 8 + 12), "CRC"},
            {"the header's CRC", BadCrc(sound, "IHDR"), "CRC"},
            {"the pixel data's CRC", BadCrc(sound, "IDAT"), "CRC"},
            {"the end chunk's CRC", BadCrc(sound, "IEND"), "CRC"},
            // Only the header is there: the size is refused before anything
            // else is read or allocated.
            {"a 16384x16384 header", huge, "16384x16384"},
            {"one pixel wider than the limit", Encode(justTooWide), "larger than 8192"},
            {"a width of 0", Header(0, 1, kRgb, 8), ""},
            {"a bit depth RGB cannot have", Header(1, 1, kRgb, 4), ""},
        };
        for (const RefusedCase& testCase : cases)
        {
            SCOPED_TRACE(testCase.name);
            std::string error;
            EXPECT_FALSE(png::Decode(testCase.bytes, &error));
            EXPECT_FALSE(error.empty());
            EXPECT_NE(error.find(testCase.reason), std::string::npos) << error;
        }
    }

    TEST(PngCodec, NoStrictPrefixOfAPngIsAPicture)
    {
        const std::vector<std::uint8_t> sound = png_fixture::Encode(
            Listed(2, 2, png_fixture::kRgba, 8, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}));
        ASSERT_TRUE(png::Decode(sound));
        // Every cut from 0 bytes up to one short of the whole file must fail with an error,
        // including cuts that end exactly on a chunk boundary.
        for (std::size_t size = 0; size < sound.size(); ++size)
        {
            std::string error;
            EXPECT_FALSE(png::Decode(Prefix(sound, size), &error)) << size << " bytes";
            EXPECT_FALSE(error.empty()) << size << " bytes";
        }
    }

    TEST(PngCodec, TheSizeLimitIsInclusive)
    {
        // Exactly kMaxSide wide must decode; together with the case one pixel wider, this places
        // the limit between kMaxSide and kMaxSide + 1.
        Picture widest;
        widest.width = png::kMaxSide;
        widest.height = 2;
        widest.colourType = png_fixture::kGrey;
        widest.bitDepth = 1;
        // A checkerboard of 0 and 1, which 1-bit grey turns into 0 and 255.
        widest.samples = [](std::uint32_t x, std::uint32_t y) {
            return std::vector<std::uint16_t>{static_cast<std::uint16_t>((x + y) % 2)};
        };
        std::string error;
        const std::optional<png::Image> image = png::Decode(png_fixture::Encode(widest), &error);
        ASSERT_TRUE(image) << error;
        // Two rows of kMaxSide pixels at four bytes each.
        ASSERT_EQ(image->rgba.size(), std::size_t{png::kMaxSide} * 2 * 4);
        // The last pixel of the second row: (8191 + 1) is even, so black.
        EXPECT_EQ(image->rgba[image->rgba.size() - 4], 0);
        // The pixel before it, x = 8190 on row 1, sums to 8191, which is odd, so it is white.
        EXPECT_EQ(image->rgba[image->rgba.size() - 8], 255);
    }

    TEST(PngCodec, ReadingAFileThatCannotBeOpenedSaysWhich)
    {
        const TempDir dir;
        std::string error;
        EXPECT_FALSE(png::Read(dir.Path() / "absent.png", &error));
        EXPECT_NE(error.find("absent.png"), std::string::npos) << error;
        // The directory exists but cannot be opened as a file.
        EXPECT_FALSE(png::Read(dir.Path(), &error));
        EXPECT_NE(error.find("cannot open"), std::string::npos) << error;

        // A file whose content is not a PNG: the error must give both the file name and the
        // reason.
        png_fixture::WriteFile(dir.Path() / "text.png", {'n', 'o', 'p', 'e'});
        EXPECT_FALSE(png::Read(dir.Path() / "text.png", &error));
        EXPECT_NE(error.find("text.png"), std::string::npos) << error;
        EXPECT_NE(error.find("not a PNG"), std::string::npos) << error;
    }
}
