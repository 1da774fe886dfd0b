#include "level/NPCWaveSpawner.h"

#include <algorithm>
#include <cmath>

#include "level/GameManager.h"
#include "level/LevelSettings.h"
#include "level/PlayerController.h"
#include "pirates/NPCBugger.h"
#include "pirates/NPCSpawnPoint.h"
#include "pirates/NextWaveEffect.h"
#include "pirates/TowerBase.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "progress/GameApi.h"
#include "progress/HighScores.h"
#include "progress/MenuCorvaneMyScores.h"
#include "progress/MenuReturn.h"

TH_COMPONENT(NPCWaveSpawner) {
    type.field("target", &NPCWaveSpawner::target)
        .field("spawnPoints", &NPCWaveSpawner::spawnPoints)
        .field("npcPrefabs", &NPCWaveSpawner::npcPrefabs)
        .field("spawnPerWave", &NPCWaveSpawner::spawnPerWave)
        .atLeast(0)
        .unit("pirates")
        .field("maxMastersPerWave", &NPCWaveSpawner::maxMastersPerWave)
        .atLeast(0)
        .unit("pirates")
        .field("maxWaves", &NPCWaveSpawner::maxWaves)
        .atLeast(0)
        .unit("waves")
        .field("playerStartingXP", &NPCWaveSpawner::playerStartingXP)
        .atLeast(0)
        .unit("experience points")
        .field("waveDelay", &NPCWaveSpawner::waveDelay)
        .atLeast(0)
        .unit("s")
        .field("nextWaveDelayStart", &NPCWaveSpawner::nextWaveDelayStart)
        .field("spawnedAt", &NPCWaveSpawner::spawnedAt)
        .field("spawnedPawns", &NPCWaveSpawner::spawnedPawns)
        .field("spawnedMasters", &NPCWaveSpawner::spawnedMasters)
        .field("waveNPCs", &NPCWaveSpawner::waveNPCs)
        .field("currentWave", &NPCWaveSpawner::currentWave)
        .field("done", &NPCWaveSpawner::done)
        .field("inDelay", &NPCWaveSpawner::inDelay)
        .field("ended", &NPCWaveSpawner::ended)
        .field("doneTime", &NPCWaveSpawner::doneTime)
        .field("doneWaitTime", &NPCWaveSpawner::doneWaitTime)
        .atLeast(0)
        .unit("s")
        .field("minWaveTime", &NPCWaveSpawner::minWaveTime)
        .atLeast(0)
        .unit("s")
        .field("waveStartTime", &NPCWaveSpawner::waveStartTime)
        .field("nextWaveEffect", &NPCWaveSpawner::nextWaveEffect)
        .field("nextWaveSound", &NPCWaveSpawner::nextWaveSound)
        .field("completeSound", &NPCWaveSpawner::completeSound)
        .field("highScoreSound", &NPCWaveSpawner::highScoreSound)
        .method("EndGame", &NPCWaveSpawner::EndGame);
}

namespace {

constexpr float kPointsPerCoin = 50;          // final score per coin awarded (whole coins)
constexpr float kPawnsAddedPerWave = 1;       // spawnPerWave grows by this as each wave starts
constexpr float kMastersAddedPerWave = 0.5f;  // maxMastersPerWave grows by this as each wave starts
constexpr float kHornPitchRisePerWave = 0.01f;
constexpr float kFirstBannerDelay = 0.5f;       // seconds before wave 0's horn and banner
constexpr float kBannerDelayCutPerWave = 0.1f;  // each later wave's come this much sooner, down to none
constexpr float kSpawnTriesPerSecond = 60;      // the pace of one try a frame the waves were tuned at

// Seconds before the horn and banner of wave `wave` (from 0).
float bannerDelay(int wave) {
    // Wave 0 waits 0.5 seconds and wave 2 waits 0.3; from wave 5 on there is no delay.
    return std::max(kFirstBannerDelay - kBannerDelayCutPerWave * static_cast<float>(wave), 0.0f);
}

bool levelIsTarnhold() {
    // Without level settings the level counts as an ordinary one, with no pause between waves.
    LevelSettings* s = LevelSettings::instance().get();
    return s && s->levelType == LevelType::Tarnhold;
}

}  // namespace

// A final score of 1249 pays 24 coins.
int NPCWaveSpawner::coinsForScore(float finalScore) { return static_cast<int>(finalScore / kPointsPerCoin); }

void NPCWaveSpawner::start() {
    audioSource = getComponent<th::SoundSource>();
    spawnedAt.clear();
    waveNPCs.clear();
    if (PlayerController* player = levelPlayer()) {
        player->setWave(currentWave);
        player->addXP(static_cast<float>(playerStartingXP));
    }
}

void NPCWaveSpawner::update() {
    if (!game::playing()) return;
    const float t = th::Time::levelTime();
    if (done) {
        if (!ended && t > doneTime + doneWaitTime) EndGame();
        return;
    }
    if (spawnPerWave <= static_cast<float>(spawnedPawns + spawnedMasters)) {
        if (!isWaveDead()) return;
        // A wave sunk at once (a blast) still shows its banner before the next.
        if (currentWave >= 0 && !(t > waveStartTime + minWaveTime)) return;
        if (levelIsTarnhold()) {
            if (!inDelay) {
                DelayNextWave();
                return;
            }
            if (!(t > nextWaveDelayStart + waveDelay)) return;
        }
        NextWave();
    }
}

void NPCWaveSpawner::fixedUpdate() {
    if (!game::playing()) return;
    // The tries keep to the fixed clock: the points a try finds busy and its
    // random draws then do not depend on how many frames a second are drawn.
    // The time a try would have been due while waiting is passed over.
    const float t = th::Time::levelTime();
    const int due = static_cast<int>(std::floor(t * kSpawnTriesPerSecond + 1e-3f));
    for (; spawnTries_ < due; ++spawnTries_) {
        if (done || spawnPerWave <= static_cast<float>(spawnedPawns + spawnedMasters)) continue;
        if (t > nextWaveDelayStart + waveDelay) trySpawn();
    }
}

bool NPCWaveSpawner::isWaveDead() const {
    for (const auto& npc : waveNPCs) {
        th::GameObject* o = npc.get();
        // A pirate whose object no longer exists counts as sunk; an object without an NPCBase
        // counts as afloat and holds the wave open.
        if (!o) continue;
        NPCBase* base = o->getComponentInChildren<NPCBase>(true);
        if (!base || base->hitpoints > 0) return false;
    }
    return true;
}

bool NPCWaveSpawner::pointBusy(const NPCSpawnPoint& point) const {
    th::GameObject* pointObject = point.gameObject();
    bool used = std::any_of(spawnedAt.begin(), spawnedAt.end(),
                            [pointObject](const th::Ref<th::GameObject>& r) { return r.get() == pointObject; });
    if (!used) return false;
    // A point stays busy only while its last pirate is afloat. One whose
    // pirate no longer exists is free as well, or a wave whose points all
    // lost their pirates that way could never fill and the level would stall.
    NPCBase* last = point.lastSpawned.get();
    return last && last->hitpoints > 0;
}

// Makes a single attempt per call. A random point that turns out busy ends the attempt, and the
// next frame draws again, so a wave fills over several frames without a loop here.
void NPCWaveSpawner::trySpawn() {
    if (spawnPoints.empty()) return;
    NPCSpawnPoint* point =
        spawnPoints[static_cast<std::size_t>(th::Random::below(static_cast<int>(spawnPoints.size())))].get();
    if (!point || pointBusy(*point)) return;
    if (npcPrefabs.empty()) return;
    int pick = th::Random::below(static_cast<int>(npcPrefabs.size()));
    // Only a draw of 0 can send a master: with 4 templates that is about one attempt in four. The
    // cap is the whole part, so from the default of 1 wave 0 works with 1.5 and allows one master,
    // wave 1 with 2.0 and allows two. The size test keeps a list with nothing but the pawn away
    // from SpawnMaster.
    if (pick == 0 && static_cast<float>(spawnedMasters) < std::floor(maxMastersPerWave) && npcPrefabs.size() > 1) {
        SpawnMaster(*point);
    } else {
        SpawnPawn(*point);
    }
}

void NPCWaveSpawner::SpawnMaster(NPCSpawnPoint& point) {
    const th::Template* tpl =
        npcPrefabs[static_cast<std::size_t>(th::Random::range(1, static_cast<int>(npcPrefabs.size())))];
    NPCBugger* npc = point.Spawn(tpl, target.get(), false);
    // Counted even when the spawn returned nothing, so the quota is still reached and the wave
    // cannot wait for a pirate that never came.
    ++spawnedMasters;
    if (npc) waveNPCs.emplace_back(npc->gameObject());
    spawnedAt.emplace_back(point.gameObject());
}

void NPCWaveSpawner::SpawnPawn(NPCSpawnPoint& point) {
    // The last argument is true for the first pawn of a wave only; masters always pass false.
    NPCBugger* npc = point.Spawn(npcPrefabs[0], target.get(), spawnedPawns == 0);
    ++spawnedPawns;
    if (npc) waveNPCs.emplace_back(npc->gameObject());
    spawnedAt.emplace_back(point.gameObject());
}

bool NPCWaveSpawner::lastWaveBeaten() const {
    // maxWaves 0 is an endless level (open waters), ended only at the
    // treasure: taken literally it would end before its first wave.
    return maxWaves > 0 && currentWave + 1 == maxWaves && !done;
}

void NPCWaveSpawner::NextWave() {
    const float t = th::Time::levelTime();
    if (lastWaveBeaten()) {
        done = true;
        doneTime = t;
        return;
    }
    ++currentWave;
    waveStartTime = t;
    float d = bannerDelay(currentWave);
    playWaveSound(d);
    makeBanner(d, nullptr);
    setTowersActive(false);
    inDelay = false;
    spawnedPawns = 0;
    spawnedMasters = 0;
    spawnPerWave += kPawnsAddedPerWave;
    maxMastersPerWave += kMastersAddedPerWave;
    waveNPCs.clear();
    spawnedAt.clear();
    for (auto& p : spawnPoints) {
        if (NPCSpawnPoint* point = p.get()) point->Reset();
    }
    if (PlayerController* player = levelPlayer()) player->setWave(currentWave);
}

void NPCWaveSpawner::DelayNextWave() {
    const float t = th::Time::levelTime();
    if (lastWaveBeaten()) {
        done = true;
        doneTime = t;
        return;
    }
    inDelay = true;
    nextWaveDelayStart = t;
    setTowersActive(true);
    float d = bannerDelay(currentWave + 1);
    playWaveSound(d);
    makeBanner(d, "Ready the cannons!");
}

void NPCWaveSpawner::makeBanner(float delay, const char* text) {
    if (!nextWaveEffect) return;
    th::GameObject* banner = th::instantiate(nextWaveEffect, transform().position(), th::Quat{});
    if (!banner) return;
    if (auto* effect = banner->getComponent<NextWaveEffect>()) {
        effect->delay = delay;
        effect->wave = static_cast<float>(currentWave);
        if (text) effect->text = text;
    }
}

void NPCWaveSpawner::setTowersActive(bool active) {
    // Looks the towers up afresh on each call, so those built since the last wave are included.
    for (TowerBase* tower : th::findObjectsOfType<TowerBase>()) {
        if (active) {
            tower->ActivateTower();
        } else {
            tower->DeactivateTower();
        }
    }
}

void NPCWaveSpawner::EndGame() {
    PlayerController* player = levelPlayer();
    // Has to come first: it works out final_score, which the coins are reckoned from, and offers
    // the score before levelHighScore is asked below.
    if (player) player->GameEnd(true);
    GameManager* gm = GameManager::instance();
    if (gm) gm->SetMode(GameMode::LevelComplete);
    if (gm && player) gm->RewardPlayer(coinsForScore(player->final_score));
    if (!ended) playEndSound(HighScores::levelHighScore());
    ended = true;
    if (GameApi* api = GameApi::instance(); api && player) api->sendFinishedGame(*player);
    menu_return::showAfterGame(MenuOnReturn::LocalScoreboard);
}

void NPCWaveSpawner::playWaveSound(float delay) {
    th::SoundSource* s = audioSource.get();
    if (!s) return;
    s->clip = nextWaveSound;
    s->pitch += kHornPitchRisePerWave;  // rises from wave to wave within the level
    s->playDelayed(delay);
}

void NPCWaveSpawner::playEndSound(bool highScore) {
    th::SoundSource* s = audioSource.get();
    if (!s) return;
    s->clip = highScore ? highScoreSound : completeSound;
    // Undoes the rise the horns have left on this source, which would otherwise carry over into
    // the end sound.
    s->pitch = 1;
    s->play();
}
