#include "Host/Sim/Render/PngCodec.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

// libpng reports errors by calling back and never returning: the callbacks
// below write the message into the state and jump back to the setjmp of the
// one function that drives libpng. No C++ object with a destructor is alive in
// the frames a jump leaves, and everything that outlives it (the pixels, the
// row pointers, the structures) is owned by the caller's frame.
namespace host::sim::png
{
    namespace
    {
        constexpr std::size_t kSignatureSize = 8;
        constexpr std::size_t kChunkHeaderSize = 8;
        constexpr std::size_t kHeaderDataSize = 13;

        struct CodecState
        {
            char message[256] = {};
        };

        void SetMessage(CodecState& state, const char* text)
        {
            std::snprintf(state.message, sizeof(state.message), "%s", text != nullptr ? text : "unknown error");
        }

        [[noreturn]] void OnError(png_structp png, png_const_charp text)
        {
            auto* state = static_cast<CodecState*>(png_get_error_ptr(png));
            // A message set before the jump (a short read) says more than
            // libpng's own.
            if (state->message[0] == '\0')
            {
                SetMessage(*state, text);
            }
            png_longjmp(png, 1);
        }

        void OnWarning(png_structp, png_const_charp)
        {
            // Warnings (a damaged ancillary chunk, say) do not stop the read.
        }

        std::uint32_t BigEndian32(const std::uint8_t* bytes)
        {
            return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
                   std::uint32_t{bytes[3]};
        }

        // ---- reading ----------------------------------------------------

        struct ReadState : CodecState
        {
            const std::uint8_t* data = nullptr;
            std::size_t size = 0;
            std::size_t offset = 0;
            Image image;
            std::vector<png_bytep> rows;
        };

        void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
        {
            auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
            if (count > state->size - state->offset)
            {
                SetMessage(*state, "the PNG data is truncated");
                png_error(png, "truncated");
            }
            std::memcpy(out, state->data + state->offset, count);
            state->offset += count;
        }

        // The picture's size from its header, checked before libpng reads a
        // byte: a header that claims a huge picture is refused without any
        // memory given to it. A first chunk that is not a header is left to
        // libpng to refuse.
        bool HeaderWithinLimit(const std::vector<std::uint8_t>& bytes, std::string* error)
        {
            if (bytes.size() < kSignatureSize + kChunkHeaderSize + kHeaderDataSize)
            {
                return true;
            }
            const std::uint8_t* chunk = bytes.data() + kSignatureSize;
            if (BigEndian32(chunk) != kHeaderDataSize || std::memcmp(chunk + 4, "IHDR", 4) != 0)
            {
                return true;
            }
            const std::uint32_t width = BigEndian32(chunk + kChunkHeaderSize);
            const std::uint32_t height = BigEndian32(chunk + kChunkHeaderSize + 4);
            if (width <= kMaxSide && height <= kMaxSide)
            {
                return true;
            }
            if (error != nullptr)
            {
                *error = "the PNG picture is " + std::to_string(width) + "x" + std::to_string(height) +
                         " pixels, larger than " + std::to_string(kMaxSide) + " on a side";
            }
            return false;
        }

        // Everything that can jump back is in here. Returns false, with the
        // state's message set, when libpng refused the data.
        bool ReadInto(png_structp png, png_infop info, ReadState& state)
        {
            if (setjmp(png_jmpbuf(png)) != 0)
            {
                return false;
            }
            png_set_read_fn(png, &state, ReadFromMemory);
            // Second guard on the size, should the header check above be
            // passed by a header libpng reads differently.
            png_set_user_limits(png, kMaxSide, kMaxSide);
            png_read_info(png, info);

            const png_uint_32 width = png_get_image_width(png, info);
            const png_uint_32 height = png_get_image_height(png, info);
            const int colourType = png_get_color_type(png, info);
            const int bitDepth = png_get_bit_depth(png, info);
            const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

            // Every colour type and depth to 8-bit R, G, B, A.
            if (colourType == PNG_COLOR_TYPE_PALETTE)
            {
                png_set_palette_to_rgb(png);
            }
            if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
            {
                png_set_expand_gray_1_2_4_to_8(png);
            }
            if (hasTransparency)
            {
                png_set_tRNS_to_alpha(png);
            }
            if (bitDepth == 16)
            {
                png_set_scale_16(png);
            }
            if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            {
                png_set_gray_to_rgb(png);
            }
            if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTransparency)
            {
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            }
            png_set_interlace_handling(png);
            png_read_update_info(png, info);

            const std::size_t stride = std::size_t{width} * 4;
            if (png_get_rowbytes(png, info) != stride || png_get_bit_depth(png, info) != 8)
            {
                SetMessage(state, "the PNG picture cannot be converted to 8-bit RGBA");
                return false;
            }

            state.image.width = width;
            state.image.height = height;
            state.image.rgba.resize(stride * height);
            state.rows.resize(height);
            for (png_uint_32 row = 0; row < height; ++row)
            {
                state.rows[row] = state.image.rgba.data() + stride * row;
            }
            png_read_image(png, state.rows.data());
            png_read_end(png, nullptr);
            return true;
        }

        // ---- writing ----------------------------------------------------

        struct WriteState : CodecState
        {
            std::vector<std::uint8_t> bytes;
            std::vector<png_bytep> rows;
            bool outOfMemory = false;
        };

        void WriteToMemory(png_structp png, png_bytep data, png_size_t count)
        {
            auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
            // Growing the buffer may throw; libpng's frames must not be
            // unwound by it, so the failure goes back through libpng's own
            // error path.
            try
            {
                state->bytes.insert(state->bytes.end(), data, data + count);
            }
            catch (const std::bad_alloc&)
            {
                state->outOfMemory = true;
            }
            if (state->outOfMemory)
            {
                SetMessage(*state, "out of memory");
                png_error(png, "out of memory");
            }
        }

        void FlushNothing(png_structp)
        {
        }

        bool EncodeInto(png_structp png, png_infop info, const Image& image, WriteState& state)
        {
            if (setjmp(png_jmpbuf(png)) != 0)
            {
                return false;
            }
            png_set_write_fn(png, &state, WriteToMemory, FlushNothing);
            png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            png_write_image(png, state.rows.data());
            png_write_end(png, nullptr);
            return true;
        }

        void SetError(std::string* error, std::string text)
        {
            if (error != nullptr)
            {
                *error = std::move(text);
            }
        }
    }

    std::optional<Image> Decode(const std::vector<std::uint8_t>& bytes, std::string* error)
    {
        if (bytes.size() < kSignatureSize || png_sig_cmp(bytes.data(), 0, kSignatureSize) != 0)
        {
            SetError(error, "not a PNG file");
            return std::nullopt;
        }
        if (!HeaderWithinLimit(bytes, error))
        {
            return std::nullopt;
        }

        ReadState state;
        state.data = bytes.data();
        state.size = bytes.size();
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
        png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
        if (info == nullptr)
        {
            png_destroy_read_struct(&png, nullptr, nullptr);
            SetError(error, "out of memory");
            return std::nullopt;
        }

        bool read = false;
        try
        {
            read = ReadInto(png, info, state);
        }
        catch (const std::bad_alloc&)
        {
            SetMessage(state, "out of memory");
        }
        png_destroy_read_struct(&png, &info, nullptr);
        if (!read)
        {
            SetError(error, std::string("cannot read the PNG data: ") + state.message);
            return std::nullopt;
        }
        return std::move(state.image);
    }

    std::optional<Image> Read(const std::filesystem::path& file, std::string* error)
    {
        // Linux opens a folder for reading and then reads nothing from it.
        std::error_code ignored;
        std::ifstream in;
        if (!std::filesystem::is_directory(file, ignored))
        {
            in.open(file, std::ios::binary);
        }
        if (!in.is_open())
        {
            SetError(error, "cannot open " + file.string());
            return std::nullopt;
        }
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad())
        {
            SetError(error, "cannot read " + file.string());
            return std::nullopt;
        }
        std::string reason;
        std::optional<Image> image = Decode(bytes, &reason);
        if (!image)
        {
            SetError(error, file.string() + ": " + reason);
        }
        return image;
    }

    bool Write(const std::filesystem::path& file, const Image& image, std::string* error)
    {
        if (image.width == 0 || image.height == 0 || image.width > PNG_UINT_31_MAX || image.height > PNG_UINT_31_MAX)
        {
            SetError(error, "a PNG picture needs a width and a height");
            return false;
        }
        const std::size_t stride = std::size_t{image.width} * 4;
        if (image.rgba.size() != stride * image.height)
        {
            SetError(error, "the pixels do not fill " + std::to_string(image.width) + "x" +
                                std::to_string(image.height) + " RGBA");
            return false;
        }

        WriteState state;
        state.rows.resize(image.height);
        for (std::uint32_t row = 0; row < image.height; ++row)
        {
            // libpng takes rows as writable pointers but only reads them.
            state.rows[row] = const_cast<png_bytep>(image.rgba.data() + stride * row);
        }
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
        png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
        if (info == nullptr)
        {
            png_destroy_write_struct(&png, nullptr);
            SetError(error, "out of memory");
            return false;
        }
        const bool encoded = EncodeInto(png, info, image, state);
        png_destroy_write_struct(&png, &info);
        if (!encoded)
        {
            SetError(error, std::string("cannot encode the PNG picture: ") + state.message);
            return false;
        }

        // A picture that could not be written whole is not left behind.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out)
        {
            SetError(error, "cannot open " + file.string());
            return false;
        }
        out.write(reinterpret_cast<const char*>(state.bytes.data()), static_cast<std::streamsize>(state.bytes.size()));
        out.close();
        if (!out)
        {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
            SetError(error, "cannot write " + file.string());
            return false;
        }
        return true;
    }
}
