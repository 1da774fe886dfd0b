/*
 * Chooses the music track from the spawner's wave number. start() plays the track at
 * currentIntensity; after that update() works out the wanted index each frame, limits it to the
 * tracks there are, and swaps the clip only near the end of the one playing.
 */
#include "level/MusicPlayer.h"

#include <algorithm>
#include <cmath>

#include "level/NPCWaveSpawner.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/sound/AudioClip.h"
#include "platform/sound/SoundSource.h"

TH_COMPONENT(MusicPlayer) {
    type.field("clips", &MusicPlayer::clips)
        .field("audioSource", &MusicPlayer::audioSource)
        .field("spawner", &MusicPlayer::spawner)
        .field("maxIntensity", &MusicPlayer::maxIntensity)
        .field("currentIntensity", &MusicPlayer::currentIntensity)
        .field("trackWaves", &MusicPlayer::trackWaves);
}

int MusicPlayer::wantedIntensity(int currentWave, int maxWaves, int tracks) {
    // 1 / 0 waves would make the product infinite or NaN.
    if (maxWaves <= 0) return 0;
    // Wave 6 of 10 with 4 tracks gives 0.1 x 6 x 4 = 2.4, so track 2. Before the first wave, at
    // -1, the result is negative and update() ignores it.
    return static_cast<int>(std::floor((1.0f / static_cast<float>(maxWaves)) * static_cast<float>(currentWave) *
                                       static_cast<float>(tracks)));
}

int MusicPlayer::wantedIntensity(int currentWave, const std::vector<int>& trackWaves) {
    // With entries 3 and 7, wave 2 gives 0, wave 3 gives 1 and wave 7 gives 2. Counting needs no
    // sorted list.
    return static_cast<int>(
        std::count_if(trackWaves.begin(), trackWaves.end(), [currentWave](int wave) { return wave <= currentWave; }));
}

void MusicPlayer::start() {
    audioSource = getComponent<th::SoundSource>();
    if (!spawner) spawner = th::findObjectOfType<NPCWaveSpawner>();
    maxIntensity = static_cast<int>(clips.size());
    th::SoundSource* source = audioSource.get();
    if (!source || clips.empty() || currentIntensity < 0 || currentIntensity >= maxIntensity) return;
    source->clip = clips[static_cast<std::size_t>(currentIntensity)];
    source->play();
}

void MusicPlayer::update() {
    NPCWaveSpawner* waves = spawner.get();
    th::SoundSource* source = audioSource.get();
    if (!waves || !source) return;
    int i = trackWaves.empty() ? wantedIntensity(waves->currentWave, waves->maxWaves, maxIntensity)
                               : wantedIntensity(waves->currentWave, trackWaves);
    // Endless levels go past their last wave; they stay on the last track.
    if (i >= maxIntensity) i = maxIntensity - 1;
    // Also catches the -1 that the limit above yields when there are no tracks.
    if (i < 1 || i == currentIntensity) return;
    if (currentIntensity < 0 || currentIntensity >= maxIntensity) return;
    const th::AudioClip* playing = clips[static_cast<std::size_t>(currentIntensity)];
    const th::AudioClip* next = clips[static_cast<std::size_t>(i)];
    if (!playing || !next) return;
    // A 60 second track is swapped once its time passes 59.9.
    if (playing->length() - source->time() < 0.1f) {
        currentIntensity = i;
        source->clip = next;
        source->play();
    }
}
