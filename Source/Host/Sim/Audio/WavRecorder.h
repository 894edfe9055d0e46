#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>

namespace host::sim::audio
{
    // A 16-bit PCM WAV file that grows as frames are appended. Its header is
    // brought up to date after every append, so the file is a valid WAV file
    // at every moment, while the run goes on as well as after it.
    class WavRecorder
    {
    public:
        // Creates (or empties) the file; throws std::runtime_error when it
        // cannot be written.
        WavRecorder(const std::filesystem::path& path, std::uint16_t channels, std::uint32_t sampleRate);
        ~WavRecorder();
        WavRecorder(const WavRecorder&) = delete;
        WavRecorder& operator=(const WavRecorder&) = delete;

        // Interleaved samples, whole frames. Once the format's 4 GiB limit is
        // reached, or a write fails, nothing more is kept: the file stays
        // valid with what it holds.
        void Append(std::span<const std::int16_t> samples);

        std::uint64_t FramesWritten() const noexcept
        {
            return dataBytes_ / (sizeof(std::int16_t) * channels_);
        }

        const std::filesystem::path& Path() const noexcept
        {
            return path_;
        }

    private:
        void WriteSizes();

        std::filesystem::path path_;
        std::FILE* file_ = nullptr;
        std::uint16_t channels_;
        std::uint32_t dataBytes_ = 0;
        bool failed_ = false;
    };
}
