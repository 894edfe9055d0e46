/*
 * Writes 16-bit PCM samples to a WAV file whose 44-byte header is written with zero sizes at
 * construction and patched after each append. Append turns whole frames into little-endian bytes
 * and writes them at the end of the file. WriteSizes then seeks back to the RIFF and data size
 * fields, rewrites them from dataBytes_, returns to the end and flushes. A failed write sets
 * failed_, after which Append does nothing. The data size is capped so the RIFF size still fits
 * its 32-bit field.
 */
#include "Host/Sim/Audio/WavRecorder.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <vector>

namespace host::sim::audio
{
    namespace
    {
        // The header holds the RIFF, fmt and data chunk headers with no other chunks, so the
        // samples start right after it at byte 44.
        constexpr std::uint32_t kHeaderBytes = 44;
        // The RIFF size field counts everything after itself: 36 header bytes
        // and the data.
        constexpr std::uint32_t kMaxDataBytes = std::numeric_limits<std::uint32_t>::max() - (kHeaderBytes - 8);

        // Low byte first, as WAV requires, whatever the host's byte order.
        void Put16(std::uint8_t* at, std::uint16_t value)
        {
            at[0] = static_cast<std::uint8_t>(value);
            at[1] = static_cast<std::uint8_t>(value >> 8);
        }

        void Put32(std::uint8_t* at, std::uint32_t value)
        {
            for (int i = 0; i < 4; ++i)
            {
                at[i] = static_cast<std::uint8_t>(value >> (8 * i));
            }
        }

        // With 2 channels at 48000 Hz, blockAlign is 4 bytes per frame and the byte rate is
        // 192000. Both size fields start as for empty data (36 and 0), so the file is valid before
        // the first append.
        std::array<std::uint8_t, kHeaderBytes> Header(std::uint16_t channels, std::uint32_t sampleRate)
        {
            std::array<std::uint8_t, kHeaderBytes> header{};
            std::uint8_t* h = header.data();
            const std::uint16_t blockAlign = static_cast<std::uint16_t>(channels * sizeof(std::int16_t));
            // copy_n takes only the 4 tag characters, not the string literal's terminating zero.
            std::copy_n("RIFF", 4, h);
            Put32(h + 4, kHeaderBytes - 8);
            std::copy_n("WAVE", 4, h + 8);
            std::copy_n("fmt ", 4, h + 12);
            Put32(h + 16, 16);
            Put16(h + 20, 1); // PCM
            Put16(h + 22, channels);
            Put32(h + 24, sampleRate);
            Put32(h + 28, sampleRate * blockAlign);
            Put16(h + 32, blockAlign);
            Put16(h + 34, 16);
            std::copy_n("data", 4, h + 36);
            Put32(h + 40, 0);
            return header;
        }
    }

    WavRecorder::WavRecorder(const std::filesystem::path& path, std::uint16_t channels, std::uint32_t sampleRate)
        : path_(path), channels_(channels)
    {
        // Zero channels would make the frame arithmetic in Append and FramesWritten divide by
        // zero, so it is refused before the file is created.
        if (channels == 0 || sampleRate == 0)
        {
            throw std::invalid_argument("a WAV recording needs channels and a sample rate");
        }
        file_ = std::fopen(path.c_str(), "wb");
        if (file_ == nullptr)
        {
            throw std::runtime_error("cannot create the recording " + path.string());
        }
        const auto header = Header(channels, sampleRate);
        if (std::fwrite(header.data(), 1, header.size(), file_) != header.size() || std::fflush(file_) != 0)
        {
            std::fclose(file_);
            throw std::runtime_error("cannot write the recording " + path.string());
        }
    }

    WavRecorder::~WavRecorder()
    {
        std::fclose(file_);
    }

    void WavRecorder::Append(std::span<const std::int16_t> samples)
    {
        const std::size_t frameSamples = channels_;
        // Only whole frames are kept: with 2 channels and 5 samples, whole is 4 and bytes is 8,
        // and the trailing partial frame is dropped.
        const std::size_t whole = samples.size() - samples.size() % frameSamples;
        std::uint64_t bytes = static_cast<std::uint64_t>(whole) * sizeof(std::int16_t);
        if (failed_ || bytes == 0)
        {
            return;
        }
        // room is what the 32-bit size fields can still count. It is cut to whole frames so the
        // file never ends mid-frame, and once less than one frame remains, bytes becomes 0 and
        // nothing more is written.
        const std::uint64_t room = kMaxDataBytes - dataBytes_;
        const std::uint64_t frameBytes = frameSamples * sizeof(std::int16_t);
        bytes = std::min(bytes, room - room % frameBytes);
        if (bytes == 0)
        {
            return;
        }
        std::vector<std::uint8_t> out(bytes);
        // Writes the first bytes/2 samples, which is all of them unless the cap cut bytes down.
        for (std::size_t i = 0; i < bytes / 2; ++i)
        {
            Put16(out.data() + 2 * i, static_cast<std::uint16_t>(samples[i]));
        }
        if (std::fwrite(out.data(), 1, out.size(), file_) != out.size())
        {
            // Whatever the failed write left stays past the data the
            // header counts; the header keeps the file valid.
            failed_ = true;
            std::clearerr(file_);
            std::fseek(file_, 0, SEEK_END);
            WriteSizes();
            return;
        }
        // The cast keeps every bit: bytes is at most room, so dataBytes_ stays within
        // kMaxDataBytes.
        dataBytes_ += static_cast<std::uint32_t>(bytes);
        WriteSizes();
    }

    void WavRecorder::WriteSizes()
    {
        std::uint8_t size[4];
        // The position is saved and restored so the next append continues at the end of the data.
        // The flush pushes the new sizes out so the file is valid between appends.
        const long end = std::ftell(file_);
        Put32(size, (kHeaderBytes - 8) + dataBytes_);
        std::fseek(file_, 4, SEEK_SET);
        std::fwrite(size, 1, 4, file_);
        Put32(size, dataBytes_);
        std::fseek(file_, 40, SEEK_SET);
        std::fwrite(size, 1, 4, file_);
        std::fseek(file_, end, SEEK_SET);
        std::fflush(file_);
    }
}
