/*
 * Covers JitterBuffers. Accept queues numbered Opus frames in a player slot, and Process decodes
 * them in frame order into the slot's pcm. The frames are real encoder output from ToneFrames, so
 * decoding and loss concealment run for real. Each case starts a speaker at frame 1, then feeds
 * chosen frame numbers and arrival times. The results are read from the slot's pcm, packets and
 * lastDecoded and from the captured log.
 */
#include "Client/Private/Voice/JitterBuffers.h"
#include "Shared/Voice/VoiceFormat.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
    using namespace std::chrono_literals;

    // Real Opus frames of a tone, as a speaker's client sends them.
    std::vector<std::vector<std::uint8_t>> ToneFrames(std::size_t count)
    {
        int error = 0;
        const auto encoder = VoiceEncoder::Create(error);
        EXPECT_TRUE(encoder) << error;
        std::vector<std::vector<std::uint8_t>> frames;
        std::int16_t pcm[voice_format::kFrameSamples];
        std::size_t t = 0;
        for (std::size_t f = 0; f < count; ++f)
        {
            for (std::int16_t& sample : pcm)
            {
                // A 440 Hz sine at amplitude 8000, sampled at 48000 Hz. t keeps counting across
                // frames, so the tone runs on without a break.
                sample = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * double(t++) / 48000));
            }
            // The buffer starts at the largest encoded size allowed and is then cut down to the
            // size that Encode reports.
            std::vector<std::uint8_t> bytes(voice_format::kMaxEncodedBytes);
            const int size = encoder->Encode(pcm, bytes);
            EXPECT_GT(size, 0);
            bytes.resize(static_cast<std::size_t>(size));
            frames.push_back(std::move(bytes));
        }
        return frames;
    }

    class JitterBuffersTest : public testing::Test
    {
    protected:
        void Accept(std::uint32_t number, VoiceClock::time_point at)
        {
            // The frame bytes cycle through the 20 tone frames, so higher numbers reuse earlier
            // audio; the player id is always 7.
            jitter_.Accept(*slot_, 7, number, frames_[number % frames_.size()], at);
        }
        // Decodes what is queued; answers the samples it added.
        std::size_t Process(VoiceClock::time_point at)
        {
            // Only the samples added by this call are counted, because pcm keeps everything
            // decoded earlier.
            const std::size_t before = slot_->pcm.size();
            jitter_.Process(*slot_, 7, at);
            return slot_->pcm.size() - before;
        }
        // The first frame of a speaker: frame 1 after the initial 0.
        void Start()
        {
            Accept(1, now_);
            ASSERT_EQ(Process(now_), voice_format::kFrameSamples);
            ASSERT_EQ(slot_->lastDecoded, 1u);
            // The log is cleared so that each case sees only the lines from its own steps.
            log_.Clear();
        }

        LogCapture log_;
        JitterBuffers jitter_;
        std::unique_ptr<VoicePlayerSlot> slot_ = std::make_unique<VoicePlayerSlot>();
        std::vector<std::vector<std::uint8_t>> frames_ = ToneFrames(20);
        VoiceClock::time_point now_ = VoiceClock::now();
    };

    TEST_F(JitterBuffersTest, GapsUpToFiveAreConcealedAndLongerOnesResetTheDecoder)
    {
        struct Case
        {
            std::uint32_t next;
            std::size_t frames; // concealed + decoded
            std::vector<std::string> lines;
        };
        // A jump from frame 1 to frame n conceals the n-2 frames in between and decodes one. For n
        // = 7 that is 5 + 1 = 6 frames. For n = 8 it would take 6 concealments, more than 5, so
        // the decoder resets and only frame 8 is decoded.
        const Case cases[] = {
            {2, 1, {}},
            {4, 3, {"Packet 2 was lost!", "Packet 3 was lost!"}},
            {7, 6, {"Packet 2 was lost!", "Packet 3 was lost!", "Packet 4 was lost!", "Packet 5 was lost!",
                    "Packet 6 was lost!"}},
            {8, 1, {"Resetting the decoder to packet 8 (missed more than 5 packets)"}},
        };
        for (const Case& c : cases)
        {
            // A fresh slot for each case, so every gap is measured from lastDecoded = 1.
            slot_ = std::make_unique<VoicePlayerSlot>();
            Start();
            Accept(c.next, now_);
            EXPECT_EQ(Process(now_), c.frames * voice_format::kFrameSamples) << c.next;
            EXPECT_EQ(log_.Messages(), c.lines) << c.next;
            EXPECT_EQ(slot_->lastDecoded, c.next);
            EXPECT_TRUE(slot_->packets.empty());
        }
    }

    TEST_F(JitterBuffersTest, FramesAreDecodedInOrderWhateverOrderTheyArrivedIn)
    {
        Start();
        // The frames arrive out of order and are all decoded in one Process call with no loss
        // reported, ending at frame 4.
        for (std::uint32_t number : {4u, 2u, 3u})
        {
            Accept(number, now_);
        }
        EXPECT_EQ(Process(now_), 3 * voice_format::kFrameSamples);
        EXPECT_TRUE(log_.Messages().empty());
        EXPECT_EQ(slot_->lastDecoded, 4u);
    }

    TEST_F(JitterBuffersTest, LateDuplicatesAreDroppedUntilElevenInARowForceAnOrderingReset)
    {
        Start();
        // Frame 1 was already decoded. Each copy processed 100 ms later is dropped as late and
        // counted, eleven times in a row.
        for (int i = 0; i < 11; ++i)
        {
            Accept(1, now_);
            EXPECT_EQ(Process(now_ + 100ms), 0u);
        }
        EXPECT_EQ(jitter_.LateDrops(), 11u);
        EXPECT_EQ(log_.Messages(), std::vector<std::string>(11, "Late packet 1"));
        log_.Clear();

        // The twelfth late copy causes an ordering reset, which also logs a decoder reset, decodes
        // the frame and clears the late-drop count.
        Accept(1, now_);
        EXPECT_EQ(Process(now_ + 100ms), voice_format::kFrameSamples);
        EXPECT_EQ(log_.Messages(), (std::vector<std::string>{
                                       "Resetting the decoder to packet 1 (ordering reset)",
                                       "Resetting the decoder to packet 1 (missed more than 5 packets)"}));
        EXPECT_EQ(jitter_.LateDrops(), 0u);
    }

    TEST_F(JitterBuffersTest, AnOldFrameLongAfterTheLastArrivalMeansTheSenderStartedOver)
    {
        Start();
        // The same old frame, processed 500 ms later, resets the ordering at once, with no run of
        // late drops needed.
        Accept(1, now_);
        EXPECT_EQ(Process(now_ + 500ms), voice_format::kFrameSamples);
        EXPECT_EQ(log_.Messages().front(), "Resetting the decoder to packet 1 (ordering reset)");
    }

    TEST_F(JitterBuffersTest, NeitherBufferHoldsMoreThanTwoSeconds)
    {
        // Frames are queued without any processing: the queue stops at 100 frames, which is 2
        // seconds, and warns once.
        for (std::uint32_t number = 1; number <= 101; ++number)
        {
            Accept(number, now_);
        }
        EXPECT_EQ(slot_->packets.size(), 100u);
        EXPECT_EQ(log_.Messages(),
                  std::vector<std::string>{
                      "Can't keep up! Jitter buffer for player 7 is full with 2 seconds of unprocessed packets!"});
        EXPECT_EQ(log_.Lines()[0].level, LogLevel::Warning);
        log_.Clear();

        // 100 frames are exactly two seconds; the next frame finds more than
        // that in the playback buffer and empties it first.
        EXPECT_EQ(Process(now_), 100 * voice_format::kFrameSamples);
        Accept(101, now_);
        Accept(102, now_);
        // Called directly rather than through Process, because this call empties pcm and a
        // before-and-after difference of sizes would wrap around.
        jitter_.Process(*slot_, 7, now_);
        EXPECT_EQ(slot_->pcm.size(), voice_format::kFrameSamples);
        EXPECT_EQ(log_.Messages(), std::vector<std::string>{
                                       "Can't keep up! Have more than 2 seconds in the playback buffer (for player 7)"});
    }
}
