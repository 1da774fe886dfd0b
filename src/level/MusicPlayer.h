// MusicPlayer: plays a level's music as a row of tracks of rising intensity
// and moves up a track as the waves go by, only when the playing track
// reaches its end (the source is expected to loop). The waves set the track
// as a share of the level's last wave, or, on an endless level, by the wave
// numbers listed in trackWaves.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace th {
class SoundSource;
struct AudioClip;
}  // namespace th
class NPCWaveSpawner;

class MusicPlayer : public th::Component {
public:
    // --- fields, in data order -----------------------------------------------
    std::vector<const th::AudioClip*> clips;  // the tracks, calm (0) to most intense
    th::Ref<th::SoundSource> audioSource;     // the sound source on this object, taken before the first frame
    th::Ref<NPCWaveSpawner> spawner;          // source of the wave numbers, found before the first frame
    int maxIntensity = 0;                     // number of tracks
    int currentIntensity = 0;                 // the track playing
    std::vector<int> trackWaves;              // optional: the wave index (from 0) each track from 1 on starts at

    /// The intensity the waves ask for: floor(currentWave / maxWaves x
    /// tracks), or 0 when the level has no waves.
    static int wantedIntensity(int currentWave, int maxWaves, int tracks);
    /// With trackWaves set (an endless level has no last wave to scale by):
    /// the number of its entries at or below currentWave.
    static int wantedIntensity(int currentWave, const std::vector<int>& trackWaves);

    void start() override;
    /// Moves to the wanted track when it is higher than the playing one and
    /// the playing track is within its last tenth of a second.
    void update() override;
};
