/*
 * Receives speakers' Opus frames on one thread and decodes them on another, each side under the
 * slot's mutex. Accept files a frame under its number; Process drains from the first entry into
 * the slot's PCM, and the last decoded number decides whether a frame is late, next or after a
 * gap.
 */
#include "Client/Private/Voice/JitterBuffers.h"

#include "Shared/Voice/VoiceFormat.h"
#include "Shared/Public/Logger.h"

void JitterBuffers::Accept(VoicePlayerSlot& slot, std::uint16_t id, std::uint32_t frameNumber,
                           std::span<const std::uint8_t> opusFrame, VoiceClock::time_point now)
{
    std::lock_guard lock(slot.mutex);
    if (slot.packets.size() >= kMaxPackets)
    {
        LOG_WARNING("Can't keep up! Jitter buffer for player {} is full with 2 seconds of unprocessed packets!", id);
        return;
    }
    // A repeated frame number replaces the stored frame rather than being queued twice.
    slot.packets.insert_or_assign(frameNumber,
                                  VoicePacket{std::vector<std::uint8_t>(opusFrame.begin(), opusFrame.end()), now});
    slot.lastArrival = now;
}

void JitterBuffers::Process(VoicePlayerSlot& slot, std::uint16_t id, VoiceClock::time_point now)
{
    std::lock_guard lock(slot.mutex);
    std::int16_t samples[voice_format::kFrameSamples];
    // Negative counts from a failed decode add nothing.
    const auto append = [&](int count) {
        if (count > 0)
        {
            slot.pcm.insert(slot.pcm.end(), samples, samples + count);
        }
    };

    while (!slot.packets.empty())
    {
        if (!slot.decoder)
        {
            int error = 0;
            slot.decoder = VoiceDecoder::Create(error);
            if (!slot.decoder)
            {
                LOG_ERROR("Failed to create opus decoder for player {}: {}", id, error);
                return;
            }
        }

        const auto entry = slot.packets.begin();
        const std::uint32_t frame = entry->first;
        // A late or duplicate frame: up to 11 in a row are dropped while frames keep arriving
        // within 500 ms. Past that, the sender is taken to have started over and the decoder is
        // reset.
        if (frame <= slot.lastDecoded)
        {
            if (lateDrops_ < kMaxLateDrops && now - slot.lastArrival < kLateWindow)
            {
                LOG_DEBUG("Late packet {}", frame);
                slot.packets.erase(entry);
                ++lateDrops_;
                continue;
            }
            LOG_DEBUG("Resetting the decoder to packet {} (ordering reset)", frame);
            slot.decoder->Reset();
        }
        lateDrops_ = 0;

        // With more than about two seconds of undrained samples, the backlog is discarded.
        if (slot.pcm.size() > voice_format::kMaxBufferedSamples)
        {
            LOG_WARNING("Can't keep up! Have more than 2 seconds in the playback buffer (for player {})", id);
            slot.pcm.clear();
        }

        // Unsigned: last 10 and frame 13 give 2, concealed as 11 and 12; frame 11 gives 0; a frame
        // at or below the last wraps to a huge gap and resets.
        const std::uint32_t gap = frame - slot.lastDecoded - 1;
        if (gap > kMaxConcealedFrames)
        {
            LOG_DEBUG("Resetting the decoder to packet {} (missed more than 5 packets)", frame);
            slot.decoder->Reset();
        }
        else
        {
            for (std::uint32_t missing = slot.lastDecoded + 1; missing != frame; ++missing)
            {
                append(slot.decoder->Decode({}, samples));
                LOG_TRACE("Packet {} was lost!", missing);
            }
        }

        append(slot.decoder->Decode(entry->second.bytes, samples));
        slot.lastDecoded = frame;
        slot.packets.erase(entry);
    }
}
