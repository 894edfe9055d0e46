/*
 * Keeps per-player volume and mute choices by nickname, each collection behind its own mutex, so
 * the playback thread's reads and the window's changes do not overlap. Gain takes the two locks
 * one after the other, never together.
 */
#include "Client/Private/Voice/VoicePlayerSettings.h"

#include <cmath>

void VoicePlayerSettings::Load(Volumes volumes, Muted muted)
{
    {
        std::lock_guard lock(volumesMutex_);
        volumes_ = std::move(volumes);
    }
    std::lock_guard lock(mutedMutex_);
    muted_ = std::move(muted);
}

float VoicePlayerSettings::Gain(const std::string& nickname) const
{
    if (IsMuted(nickname))
    {
        return 0.0f;
    }
    return Volume(nickname);
}

float VoicePlayerSettings::Volume(const std::string& nickname) const
{
    std::lock_guard lock(volumesMutex_);
    const auto found = volumes_.find(nickname);
    return found == volumes_.end() ? 1.0f : found->second;
}

bool VoicePlayerSettings::IsMuted(const std::string& nickname) const
{
    std::lock_guard lock(mutedMutex_);
    return muted_.contains(nickname);
}

VoicePlayerSettings::Volumes VoicePlayerSettings::SetVolume(const std::string& nickname, float volume)
{
    std::lock_guard lock(volumesMutex_);
    // For example, 1.004 gives |100.4 - 100| = 0.4, so the entry goes and the default 1.0 applies;
    // 1.006 gives 0.6 and is stored.
    if (std::fabs(volume * 100.0f - 100.0f) <= 0.5f)
    {
        volumes_.erase(nickname);
    }
    else
    {
        volumes_[nickname] = volume;
    }
    // A copy of the map, taken while the lock is held.
    return volumes_;
}

VoicePlayerSettings::Muted VoicePlayerSettings::ToggleMuted(const std::string& nickname)
{
    std::lock_guard lock(mutedMutex_);
    // erase answers 0 when the name was absent; only then is the name added.
    if (!muted_.erase(nickname))
    {
        muted_.insert(nickname);
    }
    return muted_;
}
