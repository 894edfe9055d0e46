/*
 * Writes PNG files by hand. Header gives the signature and IHDR, and Chunk frames any data with
 * its big-endian length and a CRC over type and data. Encode adds PLTE, tRNS, one zlib-compressed
 * IDAT of scanlines and IEND. AppendRows turns the picture's per-pixel sample callback into those
 * scanlines, once for a plain image or once per Adam7 pass, and ChunkOffset walks the chunk list
 * so a test can find a chunk to alter before WriteFile stores the bytes.
 */
#include "Support/PngFixture.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

namespace png_fixture
{
    namespace
    {
        // Most significant byte first, as PNG stores its numbers: 0x0000010A gives 00 00 01 0A.
        void Append32(std::vector<std::uint8_t>& out, std::uint32_t value)
        {
            for (int shift = 24; shift >= 0; shift -= 8)
            {
                out.push_back(static_cast<std::uint8_t>(value >> shift));
            }
        }

        // The inverse of Append32; the caller must make sure four bytes are there.
        std::uint32_t Read32(const std::uint8_t* bytes)
        {
            return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
                   bytes[3];
        }

        std::size_t Channels(ColourType colourType)
        {
            switch (colourType)
            {
            case kGrey:
            case kPalette:
                return 1;
            case kGreyAlpha:
                return 2;
            case kRgb:
                return 3;
            case kRgba:
                return 4;
            }
            // A colour type outside the enum, such as a cast 1, falls out of the switch and
            // throws.
            throw std::invalid_argument("colour type");
        }

        // Rows of the sub-image from (x0, y0) in steps of (dx, dy), each with
        // filter type 0 and its samples packed most significant bit first.
        void AppendRows(const Picture& picture, std::uint32_t x0, std::uint32_t y0, std::uint32_t dx,
                        std::uint32_t dy, std::vector<std::uint8_t>& raw)
        {
            // For example, in a 4 by 4 picture the second Adam7 pass starts at x0 = 4, so it
            // contributes nothing.
            if (x0 >= picture.width || y0 >= picture.height)
            {
                return; // an empty pass has no rows at all
            }
            const std::size_t channels = Channels(picture.colourType);
            for (std::uint32_t y = y0; y < picture.height; y += dy)
            {
                raw.push_back(0);
                std::uint32_t bits = 0;
                int used = 0;
                for (std::uint32_t x = x0; x < picture.width; x += dx)
                {
                    const std::vector<std::uint16_t> samples = picture.samples(x, y);
                    // A wrong sample count throws instead of writing a misaligned row.
                    if (samples.size() != channels)
                    {
                        throw std::invalid_argument("samples per pixel");
                    }
                    for (const std::uint16_t sample : samples)
                    {
                        // 16-bit samples go out big-endian, two bytes each, and never touch the
                        // bit accumulator.
                        if (picture.bitDepth == 16)
                        {
                            raw.push_back(static_cast<std::uint8_t>(sample >> 8));
                            raw.push_back(static_cast<std::uint8_t>(sample));
                            continue;
                        }
                        // Smaller depths shift samples into bits until a byte is full: 2-bit
                        // samples 3, 0, 1, 2 give 11 00 01 10, which is 0xC6. At depth 8 each
                        // sample fills a byte at once. Samples are not masked, so each must fit in
                        // bitDepth bits, and the depth must divide 8.
                        bits = (bits << picture.bitDepth) | sample;
                        used += picture.bitDepth;
                        if (used == 8)
                        {
                            raw.push_back(static_cast<std::uint8_t>(bits));
                            bits = 0;
                            used = 0;
                        }
                    }
                }
                if (used != 0)
                {
                    // A row ending mid-byte is padded with zero bits on the right: 1-bit samples
                    // 1, 0, 1 leave bits 101 with used 3, and 101 << 5 is 0xA0.
                    raw.push_back(static_cast<std::uint8_t>(bits << (8 - used)));
                }
            }
        }
    }

    std::vector<std::uint8_t> Chunk(std::string_view type, const std::vector<std::uint8_t>& data)
    {
        std::vector<std::uint8_t> out;
        // The length counts the data only, not the type or the CRC; an empty IEND gets length 0.
        Append32(out, static_cast<std::uint32_t>(data.size()));
        out.insert(out.end(), type.begin(), type.end());
        out.insert(out.end(), data.begin(), data.end());
        // The CRC runs over the type's four bytes first and then continues over the data, as PNG
        // asks.
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
        // zlib's crc32 takes a null buffer as a request for the initial
        // value and returns 0, and an empty vector's data() may be null.
        if (!data.empty())
        {
            crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
        }
        Append32(out, static_cast<std::uint32_t>(crc));
        return out;
    }

    std::vector<std::uint8_t> Header(std::uint32_t width, std::uint32_t height, ColourType colourType,
                                     std::uint8_t bitDepth, bool interlaced)
    {
        // The eight signature bytes; ChunkOffset begins its walk right after them.
        std::vector<std::uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        std::vector<std::uint8_t> header;
        Append32(header, width);
        Append32(header, height);
        // Thirteen IHDR bytes in all: width, height, bit depth, colour type, compression 0, filter
        // 0, then interlace method 0 or 1.
        header.insert(header.end(), {bitDepth, colourType, 0, 0, static_cast<std::uint8_t>(interlaced ? 1 : 0)});
        const std::vector<std::uint8_t> chunk = Chunk("IHDR", header);
        file.insert(file.end(), chunk.begin(), chunk.end());
        return file;
    }

    namespace
    {
        std::vector<std::uint8_t> Compressed(const std::vector<std::uint8_t>& raw)
        {
            // compressBound gives the worst-case output size, so one compress2 call fits;
            // packedSize comes back as the real length and the buffer is cut to it.
            uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
            std::vector<std::uint8_t> packed(packedSize);
            if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_SPEED) !=
                Z_OK)
            {
                throw std::runtime_error("zlib");
            }
            packed.resize(packedSize);
            return packed;
        }

        void Append(std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& chunk)
        {
            file.insert(file.end(), chunk.begin(), chunk.end());
        }
    }

    std::vector<std::uint8_t> Black(std::uint32_t width, std::uint32_t height)
    {
        std::vector<std::uint8_t> file = Header(width, height, kGrey, 1);
        // Each row: filter type 0 and (width + 7) / 8 zero bytes.
        const std::vector<std::uint8_t> raw(std::size_t{height} * (1 + (std::size_t{width} + 7) / 8), 0);
        Append(file, Chunk("IDAT", Compressed(raw)));
        Append(file, Chunk("IEND", {}));
        return file;
    }

    std::vector<std::uint8_t> Encode(const Picture& picture)
    {
        std::vector<std::uint8_t> file =
            Header(picture.width, picture.height, picture.colourType, picture.bitDepth, picture.interlaced);
        const auto append = [&file](const std::vector<std::uint8_t>& chunk) { Append(file, chunk); };
        // Chunks are laid down in the order the format asks, PLTE, then tRNS, then IDAT, each only
        // when given.
        if (!picture.palette.empty())
        {
            append(Chunk("PLTE", picture.palette));
        }
        if (!picture.transparency.empty())
        {
            append(Chunk("tRNS", picture.transparency));
        }

        std::vector<std::uint8_t> raw;
        if (picture.interlaced)
        {
            // Adam7: (x0, y0, dx, dy) of the seven passes.
            constexpr std::array<std::array<std::uint32_t, 4>, 7> kPasses{
                {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
            // All passes go into one raw stream, one after another; each pass's rows carry their
            // own filter byte, and an empty pass adds nothing.
            for (const auto& [x0, y0, dx, dy] : kPasses)
            {
                AppendRows(picture, x0, y0, dx, dy, raw);
            }
        }
        else
        {
            // A plain image is a single pass from (0, 0) in steps of one.
            AppendRows(picture, 0, 0, 1, 1, raw);
        }
        append(Chunk("IDAT", Compressed(raw)));
        append(Chunk("IEND", {}));
        return file;
    }

    std::size_t ChunkOffset(const std::vector<std::uint8_t>& file, std::string_view type)
    {
        // Each step reads a chunk's length and skips it plus 12 bytes for the length, type and CRC
        // fields: IHDR at 8 with length 13 puts the next chunk at 33. The walk ends when fewer
        // than 8 bytes remain for a length and type.
        for (std::size_t at = 8; at + 8 <= file.size();)
        {
            // Four bytes are compared, so type must have at least four characters.
            if (std::memcmp(file.data() + at + 4, type.data(), 4) == 0)
            {
                return at;
            }
            at += 12 + Read32(file.data() + at);
        }
        throw std::invalid_argument("no " + std::string(type) + " chunk");
    }

    void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
    {
        // Parent folders are made first; an existing file is truncated, and a failed open or write
        // throws.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
        {
            throw std::runtime_error("cannot write " + path.string());
        }
    }
}
