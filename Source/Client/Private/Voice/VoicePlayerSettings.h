#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

// The per-player playback volumes and the muted players, by nickname: read
// by the playback thread, changed by the voice window. Each has its mutex.
class VoicePlayerSettings
{
public:
    using Volumes = std::map<std::string, float>;
    using Muted = std::set<std::string>;

    void Load(Volumes volumes, Muted muted);

    // The player's gain: 0 when muted, else the stored volume, 1.0 if none.
    float Gain(const std::string& nickname) const;
    float Volume(const std::string& nickname) const;
    bool IsMuted(const std::string& nickname) const;

    // A volume within 0.5 % of 1.0 removes the entry. Answers the whole map.
    Volumes SetVolume(const std::string& nickname, float volume);
    // Answers the whole set.
    Muted ToggleMuted(const std::string& nickname);

private:
    mutable std::mutex volumesMutex_;
    Volumes volumes_;
    mutable std::mutex mutedMutex_;
    Muted muted_;
};
