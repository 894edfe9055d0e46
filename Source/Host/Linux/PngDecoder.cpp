/*
 * Decodes an in-memory PNG into 8-bit RGBA with libpng. DecodePng checks the header, creates
 * libpng's read and info structs with a ReadState as the error pointer, and calls ReadInto, which
 * holds the setjmp and every libpng call that can jump back. ReadState carries everything that
 * must outlive such a jump: input and position, error message, output image and row pointers, so
 * ReadInto's own frame holds only plain values. Any failure ends as a FrameError carrying the
 * message.
 */
#include "Host/DevTools/PngDecoder.h"

#include "Host/DevTools/PngHeader.h"
#include "Host/Linux/LibPngErrors.h"

#include <csetjmp>
#include <cstring>
#include <new>
#include <string>

namespace host::devtools
{
    namespace
    {
        // Deriving from ErrorState lets one object serve as both libpng's error pointer (cast at
        // creation) and its io pointer.
        struct ReadState : libpng::ErrorState
        {
            std::span<const std::uint8_t> data;
            std::size_t offset = 0;
            DecodedImage image;
            std::vector<png_bytep> rows;
        };

        void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
        {
            auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
            // offset never passes data.size(), so the subtraction cannot wrap. The message is set
            // first so that OnError keeps it over libpng's "truncated".
            if (count > state->data.size() - state->offset)
            {
                libpng::SetMessage(*state, "the PNG data is truncated");
                png_error(png, "truncated");
            }
            std::memcpy(out, state->data.data() + state->offset, count);
            state->offset += count;
        }

        // Everything that can jump back is in here. Returns false, with the
        // state's message set, when libpng refused the data.
        bool ReadInto(png_structp png, png_infop info, ReadState& state, std::uint32_t maxWidth,
                      std::uint32_t maxHeight)
        {
            // Non-zero only when OnError jumps back here, with the message already set.
            if (setjmp(png_jmpbuf(png)) != 0)
            {
                return false;
            }
            png_set_read_fn(png, &state, ReadFromMemory);
            // Second guard on the size, should the header check be passed by
            // a header libpng reads differently.
            png_set_user_limits(png, maxWidth, maxHeight);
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
            // A tRNS chunk already adds alpha through png_set_tRNS_to_alpha, so filling too would
            // give five channels.
            if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTransparency)
            {
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            }
            // Makes png_read_image run all interlace passes over the rows.
            png_set_interlace_handling(png);
            png_read_update_info(png, info);

            // After the transforms each row must be exactly 4 bytes per pixel (width 100 gives
            // 400); any combination left unconverted is caught here.
            const std::size_t stride = std::size_t{width} * 4;
            if (png_get_rowbytes(png, info) != stride || png_get_bit_depth(png, info) != 8)
            {
                libpng::SetMessage(state, "the PNG picture cannot be converted to 8-bit RGBA");
                return false;
            }

            state.image.width = width;
            state.image.height = height;
            // Sized before the row pointers are taken, which point into rgba; it must not
            // reallocate afterwards.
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
    }

    DecodedImage DecodePng(std::span<const std::uint8_t> png, std::uint32_t maxWidth, std::uint32_t maxHeight)
    {
        CheckPngHeader(png, maxWidth, maxHeight);

        ReadState state;
        state.data = png;
        png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, static_cast<libpng::ErrorState*>(&state),
                                                    libpng::OnError, libpng::OnWarning);
        // A failed reader leaves info null, so both failures take the out-of-memory path.
        png_infop info = reader != nullptr ? png_create_info_struct(reader) : nullptr;
        if (info == nullptr)
        {
            png_destroy_read_struct(&reader, nullptr, nullptr);
            throw FrameError("cannot read the PNG data: out of memory");
        }

        bool read = false;
        // Vector growth in ReadInto reports failure by throwing, not through libpng's jump.
        try
        {
            read = ReadInto(reader, info, state, maxWidth, maxHeight);
        }
        catch (const std::bad_alloc&)
        {
            libpng::SetMessage(state, "out of memory");
        }
        // The structs are destroyed before either throwing or returning.
        png_destroy_read_struct(&reader, &info, nullptr);
        if (!read)
        {
            throw FrameError(std::string("cannot read the PNG data: ") + state.message);
        }
        return std::move(state.image);
    }
}
