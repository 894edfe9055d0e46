/*
 * Reads and writes PNG pictures as 8-bit RGBA. Decode passes the bytes to DecodePng with kMaxSide
 * as the limit on both sides and turns a FrameError into an empty result plus a message. Read
 * loads a whole file, calls Decode and prefixes the path to any reason. Write checks the size,
 * points one row pointer into the caller's pixels for each row, encodes into memory with libpng,
 * and only then writes the file, deleting it if writing fails. Every failure message goes through
 * SetError, which stores it only when the caller passed a string.
 */
#include "Host/Sim/Render/PngCodec.h"

#include "Host/DevTools/PngDecoder.h"
#include "Host/Linux/LibPngErrors.h"

#include <png.h>

#include <csetjmp>
#include <fstream>
#include <iterator>
#include <new>

// Reading is the browser back end's PNG decoder with this process's size
// limit; writing drives libpng here (see Host/Linux/LibPngErrors.h for how its
// errors come back).
namespace host::sim::png
{
    namespace
    {
        // Serves libpng as both the error pointer, through its ErrorState base, and the I/O
        // pointer, so one object collects the failure message, the encoded bytes and the row
        // pointers into the image.
        struct WriteState : libpng::ErrorState
        {
            std::vector<std::uint8_t> bytes;
            std::vector<png_bytep> rows;
            bool outOfMemory = false;
        };

        // Appends each chunk libpng emits to the in-memory output.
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
                libpng::SetMessage(*state, "out of memory");
                // png_error does not return: control goes back to the setjmp in EncodeInto, which
                // then returns false with the message already set.
                png_error(png, "out of memory");
            }
        }

        // The output is a vector, so there is nothing to flush.
        void FlushNothing(png_structp)
        {
        }

        // The setjmp frame must stay live across every libpng call that can fail, which is why all
        // those calls are made here. This frame holds no objects with destructors, which a longjmp
        // back into it would skip.
        bool EncodeInto(png_structp png, png_infop info, const Image& image, WriteState& state)
        {
            if (setjmp(png_jmpbuf(png)) != 0)
            {
                return false;
            }
            png_set_write_fn(png, &state, WriteToMemory, FlushNothing);
            // Eight bits per channel, RGBA, not interlaced: each row is width*4 bytes.
            png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            // Reads every row through state.rows, which Write fills before calling here.
            png_write_image(png, state.rows.data());
            png_write_end(png, nullptr);
            return true;
        }

        // The error pointer is optional, so callers that pass nothing only get the empty result.
        void SetError(std::string* error, std::string text)
        {
            if (error != nullptr)
            {
                *error = std::move(text);
            }
        }
    }

    // Only FrameError is turned into an empty result; any other exception thrown by the decoder
    // propagates to the caller.
    std::optional<Image> Decode(const std::vector<std::uint8_t>& bytes, std::string* error)
    {
        try
        {
            devtools::DecodedImage decoded = devtools::DecodePng(bytes, kMaxSide, kMaxSide);
            return Image{decoded.width, decoded.height, std::move(decoded.rgba)};
        }
        catch (const devtools::FrameError& refused)
        {
            SetError(error, refused.what());
            return std::nullopt;
        }
    }

    std::optional<Image> Read(const std::filesystem::path& file, std::string* error)
    {
        // Linux opens a folder for reading and then reads nothing from it.
        std::error_code ignored;
        // If is_directory itself fails, for example on a missing path, it returns false and the
        // open below fails instead, giving "cannot open".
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
        // Reading to the end sets eof and fail, which is expected, so only bad() counts as a read
        // error.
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

    // A PNG side must be between 1 and 2^31-1, so zero or larger sides are refused before any
    // libpng work.
    bool Write(const std::filesystem::path& file, const Image& image, std::string* error)
    {
        if (image.width == 0 || image.height == 0 || image.width > PNG_UINT_31_MAX || image.height > PNG_UINT_31_MAX)
        {
            SetError(error, "a PNG picture needs a width and a height");
            return false;
        }
        // Computed in size_t so that width*4 cannot wrap in 32 bits. A 2x3 picture needs 2*4*3 =
        // 24 bytes, no more and no fewer.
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
        // Cast to the base class so that the pointer libpng hands back to OnError and OnWarning
        // points to the ErrorState part of the state.
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, static_cast<libpng::ErrorState*>(&state),
                                                  libpng::OnError, libpng::OnWarning);
        // If the write struct could not be made, info is null too, and both cases report out of
        // memory; png_destroy_write_struct accepts a pointer to a null struct.
        png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
        if (info == nullptr)
        {
            png_destroy_write_struct(&png, nullptr);
            SetError(error, "out of memory");
            return false;
        }
        const bool encoded = EncodeInto(png, info, image, state);
        // The libpng structures are freed on success and on failure alike before the result is
        // checked.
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
        // Closing flushes the stream, so a write error that only shows up at flush time is caught
        // by the check below.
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
