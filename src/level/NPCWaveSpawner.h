// The wave spawner of a level: sends pirates from the spawn points, one
// try at a random point 60 times a second of play (on the fixed steps, so
// the pirates and the random draws come alike at any frame rate), until the
// wave's quota is out; starts the next, bigger wave
// once every pirate of the current one is sunk, but not before the current
// one has lasted minWaveTime (a blast that clears the sea would otherwise
// start and sink wave after wave in a fraction of a second, their banners
// stacked over each other); on the defence map pauses
// between waves for tower building; after the last wave ends the game as won.
//
// Sections: fields, operations, hooks, internals.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/core/Template.h"
#include "platform/sound/AudioClip.h"
#include "platform/sound/SoundSource.h"

class NPCSpawnPoint;

class NPCWaveSpawner : public th::Component {
public:
    // --- fields, in data order ---------------------------------------------------
    th::Ref<th::GameObject> target;                   // the goal every pirate sails to (the treasure)
    std::vector<th::Ref<NPCSpawnPoint>> spawnPoints;  // where pirates appear
    std::vector<const th::Template*> npcPrefabs;      // pirate templates: 0 the pawn, 1.. the masters
    float spawnPerWave = 5;                           // pirates per wave; +1 as each wave starts
    float maxMastersPerWave = 1;                      // whole part caps a wave's masters; +0.5 as each wave starts
    int maxWaves = 0;                                 // waves of the level; 0: endless
    int playerStartingXP = 0;                         // experience given to the player when the level starts
    float waveDelay = 5;                              // seconds before the first pirate; on Tarnhold also the pause
    float nextWaveDelayStart = 0;                     // level time the current Tarnhold pause began
    std::vector<th::Ref<th::GameObject>> spawnedAt;   // spawn points used this wave, one per pirate
    int spawnedPawns = 5;                             // pawns sent this wave (5 at start, so wave 0 opens at once)
    int spawnedMasters = 5;                           // masters sent this wave
    std::vector<th::Ref<th::GameObject>> waveNPCs;    // the pirates of the current wave
    int currentWave = -1;                             // current wave from 0; -1 before the first
    bool done = false;                                // the last wave has been beaten
    bool inDelay = false;                             // a Tarnhold pause is running
    bool ended = false;                               // the end of the game has been handled
    float doneTime = 0;                               // level time `done` was set
    float doneWaitTime = 1;                           // seconds between the last wave's end and the end of the game
    float minWaveTime = 2;                            // seconds a wave lasts at least, so its banner is read
    float waveStartTime = 0;                          // level time the current wave began
    th::Ref<th::SoundSource> audioSource;             // the spawner's own sound source, taken at start
    const th::Template* nextWaveEffect = nullptr;     // wave banner (carries a NextWaveEffect)
    const th::AudioClip* nextWaveSound = nullptr;     // played at each new wave and pause
    const th::AudioClip* completeSound = nullptr;     // played when the level is won
    const th::AudioClip* highScoreSound = nullptr;    // played instead on a new best score of the level

    // --- operations ------------------------------------------------------------------
    /// Ends the game as won: total, LevelComplete, coins, sound, post, scores menu.
    void EndGame();
    bool isInDelay() const { return inDelay; }
    float getDelayStartTime() const { return nextWaveDelayStart; }
    int getWave() const { return currentWave; }
    int getNPCCount() const { return static_cast<int>(waveNPCs.size()); }
    /// Every pirate of the wave is gone or sunk (an empty wave is dead).
    bool isWaveDead() const;

    /// Coins paid for a final score: score / 50 cut toward zero.
    static int coinsForScore(float finalScore);

    // --- hooks -------------------------------------------------------------------------
    void start() override;
    /// The waves: the next one, the pause before it, the end of the game.
    void update() override;
    /// The tries at sending a pirate that are due by the fixed clock.
    void fixedUpdate() override;

private:
    int spawnTries_ = 0;  // tries at sending a pirate made or passed over since the level began

    /// The wave just beaten was the level's last (never on an endless level).
    bool lastWaveBeaten() const;
    void NextWave();
    void DelayNextWave();
    void trySpawn();
    void SpawnMaster(NPCSpawnPoint& point);
    void SpawnPawn(NPCSpawnPoint& point);
    bool pointBusy(const NPCSpawnPoint& point) const;
    void playWaveSound(float delay);
    void playEndSound(bool highScore);
    void makeBanner(float delay, const char* text);
    void setTowersActive(bool active);
};
