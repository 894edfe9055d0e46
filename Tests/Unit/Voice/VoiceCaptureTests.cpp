/*
 * Covers VoiceCapture. It scales microphone samples by a volume, buffers them until a whole frame
 * is ready, encodes each frame and passes a numbered client voice message to the send callback.
 * Scale is checked on its own for rounding and saturation. The other cases read the sent messages
 * back with ReadClientMessage, and one also decodes them with an Opus decoder.
 */
#include "Client/Private/Voice/VoiceCapture.h"
#include "Shared/Voice/VoiceFormat.h"
#include "Shared/Voice/VoiceProtocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

namespace
{
    TEST(VoiceCapture, VolumeTruncatesTowardZeroAndSaturates)
    {
        struct Case
        {
            std::int16_t sample;
            float volume;
            std::int16_t scaled;
        };
        // Each product is truncated toward zero and then clamped to the int16 range: 3 x 0.5 = 1.5
        // gives 1, -3 x 0.5 gives -1, and 20000 x 2 clamps to 32767.
        const Case cases[] = {
            {32767, 2.0f, 32767}, {-32768, 2.0f, -32768}, {20000, 2.0f, 32767}, {-20000, 1.5f, -30000},
            {3, 0.5f, 1},         {-3, 0.5f, -1},         {1000, 0.0f, 0},      {-32768, 1.0f, -32768},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(VoiceCapture::Scale(c.sample, c.volume), c.scaled) << c.sample << " x " << c.volume;
        }
    }

    TEST(VoiceCapture, EveryWholeFrameGoesOutAsAVoiceMessageWithTheNextNumber)
    {
        int error = 0;
        std::vector<voice::Bytes> sent;
        VoiceCapture capture(VoiceEncoder::Create(error),
                             [&](std::span<const std::uint8_t> message) { sent.emplace_back(message.begin(), message.end()); });

        // A frame is 960 samples here. Buffering 1400 gives one frame with 440 left over, and
        // adding 2000 more makes 2440, which gives two more frames with 520 left over.
        const std::vector<std::int16_t> samples(700, 1200);
        capture.Capture(samples, 1.0f); // 700: nothing yet
        EXPECT_TRUE(sent.empty());
        capture.Capture(samples, 1.0f); // 1400: one frame, 440 left
        capture.Capture(std::vector<std::int16_t>(2000, -900), 2.0f); // 2440: two more, 520 left
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(capture.Buffered(), 520u);
        // Frame numbers start at 0, so after three frames the next number is 3.
        EXPECT_EQ(capture.NextFrameNumber(), 3u);

        for (std::uint32_t i = 0; i < sent.size(); ++i)
        {
            // Each message parses as ClientVoice, and its frame number matches its place in the
            // send order.
            const auto message = std::get<voice::ClientVoice>(voice::ReadClientMessage(sent[i]));
            EXPECT_EQ(message.frameNumber, i);
            EXPECT_GT(message.frame.size(), 0u);
            EXPECT_LE(message.frame.size(), voice_format::kMaxEncodedBytes);
            EXPECT_EQ(sent[i][5], 0) << "the byte after the frame number";
        }

        // Discard drops the partial frame still in the buffer.
        capture.Discard();
        EXPECT_EQ(capture.Buffered(), 0u);
    }

    TEST(VoiceCapture, FullScaleInputAtDoubleVolumeSaturatesInsteadOfWrapping)
    {
        // A full-scale square wave, doubled. Wrapped to 16 bits its samples
        // would become -2 and 0, next to silence; saturated it stays a
        // full-scale square.
        int error = 0;
        std::vector<voice::Bytes> sent;
        VoiceCapture capture(VoiceEncoder::Create(error),
                             [&](std::span<const std::uint8_t> message) { sent.emplace_back(message.begin(), message.end()); });
        std::vector<std::int16_t> square(voice_format::kFrameSamples * 10);
        for (std::size_t i = 0; i < square.size(); ++i)
        {
            // Runs of 48 samples alternate between the two extremes, which makes a square wave
            // with a period of 96 samples.
            square[i] = (i / 48) % 2 == 0 ? std::int16_t{32767} : std::int16_t{-32768};
        }
        // Ten whole frames exactly, so all ten go out and nothing is left in the buffer.
        capture.Capture(square, 2.0f);
        ASSERT_EQ(sent.size(), 10u);

        int decoderError = 0;
        const auto decoder = VoiceDecoder::Create(decoderError);
        std::int16_t pcm[voice_format::kFrameSamples];
        double energy = 0;
        std::size_t counted = 0;
        for (std::size_t f = 0; f < sent.size(); ++f)
        {
            const auto frame = std::get<voice::ClientVoice>(voice::ReadClientMessage(sent[f])).frame;
            ASSERT_EQ(decoder->Decode(frame, pcm), int(voice_format::kFrameSamples));
            // Only frames from index 2 onward are summed, so the first two decoded frames do not
            // count toward the RMS.
            for (std::size_t i = 0; f >= 2 && i < voice_format::kFrameSamples; ++i, ++counted)
            {
                energy += double(pcm[i]) * pcm[i];
            }
        }
        // An RMS above 15000 is only reachable if the doubled samples were clamped rather than
        // wrapped.
        EXPECT_GT(std::sqrt(energy / double(counted)), 15000.0) << "the decoded signal is still a loud square";
    }
}
