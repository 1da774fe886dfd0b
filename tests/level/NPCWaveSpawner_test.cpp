/*
 * Steps the wave spawner through engine frames of chosen length and checks which pirates it sends,
 * when they come and how the level ends. The fixture supplies pirate templates and builds
 * spawners; the tests then read the spawner's list of pirates after a frame and sink them by hand,
 * because a spawn point stays busy while its pirate is afloat. Results are read from the spawner
 * and from the objects it reports to: the player's wave and experience, the game mode, the sound
 * source and the saved coins. Pauses are counted in level time, so timing checks bracket a moment
 * by about one frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "LevelTestSupport.h"
#include "level/NPCWaveSpawner.h"
#include "pirates/NPCBugger.h"
#include "pirates/NPCSpawnPoint.h"
#include "progress/HighScores.h"
#include "progress/SaveData.h"
#include "platform/sound/AudioClip.h"
#include "platform/sound/SoundSource.h"

namespace th::test {
namespace {

class NPCWaveSpawnerTest : public LevelTest {
protected:
    // The base set-up must run first: it creates the world, the player and the playing game
    // manager that everything here relies on.
    void SetUp() override {
        LevelTest::SetUp();
        pawn = makeTemplate({{"name", "pawn"}, {"components", {{{"type", "NPCBugger"}}}}});
        master = makeTemplate(
            {{"name", "master"}, {"components", {{{"type", "NPCBugger"}, {"fields", {{"hitpoints", 200}}}}}}});
        target = world().create("target");
        target->transform().setPosition({0, -200, 0});  // far away: no pirate arrives
    }

    /// A spawner with `points` spawn points placed at x = 100 + 10 i.
    NPCWaveSpawner* makeSpawner(int points, int maxWaves) {
        // No frame runs in here, so a test can still change the returned spawner's fields before
        // the first wave check sees them.
        GameObject* o = world().create("NPCWaveSpawner");
        auto* s = o->addComponent<NPCWaveSpawner>();
        for (int i = 0; i < points; ++i) {
            GameObject* p = world().create("SpawnPoint");
            p->transform().setPosition({100.0f + 10.0f * static_cast<float>(i), 0, 0});
            auto* sp = p->addComponent<NPCSpawnPoint>();
            // Without a random offset a pirate appears exactly at its point, so a test can compare
            // its x with 100.
            sp->randomRadius = 0;
            s->spawnPoints.emplace_back(sp);
        }
        s->npcPrefabs = {pawn, master};
        s->maxWaves = maxWaves;
        s->target = target;
        return s;
    }

    // Accepts null, so callers can pass what a reference yields even after its pirate is gone.
    static void sink(GameObject* o) {
        if (auto* npc = o ? o->getComponent<NPCBugger>() : nullptr) npc->ApplyDamage(DamageType::Hit, 100, 1);
    }

    const Template* pawn = nullptr;
    const Template* master = nullptr;
    GameObject* target = nullptr;
};

TEST_F(NPCWaveSpawnerTest, DefaultWavesGrowByOneAndTheLevelEndsOneSecondAfterTheLastSink) {
    NPCWaveSpawner* s = makeSpawner(3, 3);
    s->minWaveTime = 0;  // the waves here sink as they come (see the test below)
    frame(0);
    EXPECT_EQ(s->getWave(), 0) << "the first check opens wave 0 at once";
    EXPECT_EQ(player->wave, 0);

    std::vector<int> sent(3, 0), masters(3, 0);
    std::vector<Ref<GameObject>> seen;
    double firstPirateAt = -1, lastSinkAt = -1;
    // The limit of 5000 frames (250 s) turns a spawner that never finishes into a failed assertion
    // instead of a hang.
    for (int i = 0; i < 5000 && !s->done; ++i) {
        frame(0.05);
        for (auto& npc : s->waveNPCs) {
            // The list keeps pirates from earlier frames, sunk ones included, so each one is
            // counted only when first met.
            if (std::find(seen.begin(), seen.end(), npc) != seen.end()) continue;
            seen.push_back(npc);
            if (firstPirateAt < 0) firstPirateAt = Time::levelTime();
            // The wave number is used as an index below, and it can be -1 before wave 0 opens.
            ASSERT_GE(s->currentWave, 0);
            ++sent[static_cast<std::size_t>(s->currentWave)];
            if (npc->name.find("master") != std::string::npos) ++masters[static_cast<std::size_t>(s->currentWave)];
            sink(npc.get());
            lastSinkAt = Time::levelTime();
        }
    }
    ASSERT_TRUE(s->done);
    // Wave k sends 6 + k pirates; the three waves add up to 21, the experience checked below.
    EXPECT_EQ(sent, (std::vector<int>{6, 7, 8}));
    // The upper limits are 1, 2 and 2 masters: 1.5, 2.0 and 2.5 rounded down.
    for (int k = 0; k < 3; ++k)
        EXPECT_LE(masters[static_cast<std::size_t>(k)], static_cast<int>(std::floor(1.5 + 0.5 * k)));
    EXPECT_GT(firstPirateAt, 5.0);
    // One frame of 0.05 s is the most the first pirate can lag behind the five-second mark, plus a
    // little for rounding.
    EXPECT_LT(firstPirateAt, 5.0 + 0.051);
    EXPECT_EQ(player->wave, 2);
    EXPECT_EQ(player->xp, 21) << "one experience point per pirate sent";

    // The two stops, 0.98 s and 1.03 s after the spawner is done, enclose the one-second wait
    // before the level completes.
    advanceTo(s->doneTime + 0.98);
    EXPECT_FALSE(s->ended);
    EXPECT_EQ(gm->mode, GameMode::Playing);
    advanceTo(s->doneTime + 1.03);
    EXPECT_TRUE(s->ended);
    EXPECT_EQ(gm->mode, GameMode::LevelComplete);
    EXPECT_LT(s->doneTime - lastSinkAt, 0.11) << "the end waits for the wave, then one second";
}

// A wave sunk as it comes (a blast over the sea) still lasts minWaveTime, so
// its banner is read before the next wave starts; an endless level
// (maxWaves 0) plays on.
TEST_F(NPCWaveSpawnerTest, AWaveSunkAtOnceLastsItsShortestTimeAndAnEndlessLevelGoesOn) {
    NPCWaveSpawner* s = makeSpawner(3, 0);
    ASSERT_EQ(s->minWaveTime, 2.0f);
    std::vector<float> starts;
    int wave = -1;
    for (int i = 0; i < 4000 && starts.size() < 8; ++i) {
        frame(0.02);
        if (s->currentWave != wave) {
            wave = s->currentWave;
            starts.push_back(Time::levelTime());
        }
        for (auto& npc : s->waveNPCs) sink(npc.get());
    }
    ASSERT_EQ(starts.size(), 8u) << "an endless level has no last wave";
    EXPECT_FALSE(s->done);
    // Starts at 2 because the gap before it is the length of wave 0, which also holds the
    // five-second wait for the first pirate.
    for (std::size_t k = 2; k < starts.size(); ++k) {
        EXPECT_GT(starts[k] - starts[k - 1], 2.0f) << "wave " << k - 1;
        EXPECT_LT(starts[k] - starts[k - 1], 2.2f) << "wave " << k - 1 << " sank at once";
    }
}

TEST_F(NPCWaveSpawnerTest, TheFirstPirateWaitsForFiveSecondsOfPlay) {
    NPCWaveSpawner* s = makeSpawner(1, 3);
    advanceTo(2.0);
    gm->SetMode(GameMode::Paused);
    // Level time stands still at 2 s here, so the wait still has 3 s to run when play resumes.
    frames(100, 0.1);  // ten seconds of real time while paused
    EXPECT_EQ(s->getNPCCount(), 0);
    gm->SetMode(GameMode::Playing);
    advanceTo(4.95);
    EXPECT_EQ(s->getNPCCount(), 0);
    advanceTo(5.1);
    EXPECT_EQ(s->getNPCCount(), 1);
}

TEST_F(NPCWaveSpawnerTest, MoreThanTenPerWaveOpensWithWaveMinusOne) {
    NPCWaveSpawner* s = makeSpawner(4, 5);
    s->spawnPerWave = 12;  // counters start at 5 + 5: wave -1 holds 2 pirates
    frame(0);
    std::vector<int> waves;
    for (int i = 0; i < 400 && waves.size() < 4; ++i) {
        frame(0.05);
        for (auto& npc : s->waveNPCs) {
            // Sinking a pirate as soon as it is recorded keeps it from being recorded again on a
            // later frame.
            if (npc && npc->getComponent<NPCBugger>()->hitpoints > 0) {
                waves.push_back(s->currentWave);
                sink(npc.get());
            }
        }
    }
    // Several of the four points can send on the same frame, so the list may end up longer than
    // four.
    ASSERT_GE(waves.size(), 4u);
    EXPECT_EQ(waves[0], -1);
    EXPECT_EQ(waves[1], -1);
    EXPECT_EQ(waves[2], 0);
}

TEST_F(NPCWaveSpawnerTest, OnlyTheFirstPawnOfAWaveIsPulledToTheScreenEdge) {
    NPCWaveSpawner* s = makeSpawner(1, 2);
    // Without masters, the first pirate of each wave is certain to be a pawn.
    s->npcPrefabs = {pawn};  // pawns only
    advanceTo(5.0);
    std::vector<float> xs;
    for (int i = 0; i < 400 && xs.size() < 8; ++i) {
        frame(0.05);
        for (auto& npc : s->waveNPCs) {
            auto* b = npc ? npc->getComponent<NPCBugger>() : nullptr;
            if (b && b->hitpoints > 0) {
                // The position is read on the frame the pirate is first seen, before it has sailed
                // away from where it was placed.
                xs.push_back(npc->transform().position().x);
                sink(npc.get());
            }
        }
    }
    ASSERT_EQ(xs.size(), 8u);  // wave 0 (6) and the start of wave 1
    EXPECT_LT(xs[0], 50.0f) << "first pawn of wave 0 pulled in";
    for (int i = 1; i < 6; ++i) EXPECT_FLOAT_EQ(xs[static_cast<std::size_t>(i)], 100.0f) << i;
    EXPECT_LT(xs[6], 50.0f) << "first pawn of wave 1 pulled in";
    EXPECT_FLOAT_EQ(xs[7], 100.0f);
}

TEST_F(NPCWaveSpawnerTest, ABusyPointFreesWhenItsPirateSinksOrIsGone) {
    NPCWaveSpawner* s = makeSpawner(1, 3);
    advanceTo(5.1);
    ASSERT_EQ(s->getNPCCount(), 1);
    frames(20, 0.05);
    EXPECT_EQ(s->getNPCCount(), 1) << "busy while its pirate is afloat";

    sink(s->waveNPCs[0].get());
    frame(0.05);
    // The count includes the sunk pirate, so 2 means that one new pirate has come.
    EXPECT_EQ(s->getNPCCount(), 2) << "free once the pirate has sunk and still exists";

    // A pirate removed while afloat leaves its point with nothing to wait
    // for: the point counts as free so the wave still fills.
    destroyImmediate(s->waveNPCs[1].get());
    frame(0.05);
    EXPECT_EQ(s->getNPCCount(), 3);
}

TEST_F(NPCWaveSpawnerTest, EndGamePaysCoinsFromTheFinalScore) {
    // Agrees with one coin per full 50 points: 2349 / 50 = 46.98 gives 46, and 49.9 gives none.
    EXPECT_EQ(NPCWaveSpawner::coinsForScore(2349), 46);
    EXPECT_EQ(NPCWaveSpawner::coinsForScore(49.9f), 0);
    NPCWaveSpawner* s = makeSpawner(1, 1);
    frame(0);
    settings->levelType = LevelType::Tarnhold;  // final score = score, no bonus
    player->score = 2349;
    s->EndGame();
    EXPECT_TRUE(s->ended);
    EXPECT_EQ(gm->mode, GameMode::LevelComplete);
    // The fixture's save folder is new for each test, so the total is exactly this payment.
    EXPECT_EQ(SaveData::SaveLoadPlayerData::Load().coins, 46);
}

TEST_F(NPCWaveSpawnerTest, WaveSoundsRiseInPitchAndTheEndSoundMarksANewBest) {
    AudioClip horn, complete, best;
    horn.samples.assign(4410, 0.0f);
    complete.samples.assign(4410, 0.0f);
    best.samples.assign(4410, 0.0f);
    GameObject* o = world().create("spawner with sound");
    auto* source = o->addComponent<SoundSource>();
    NPCWaveSpawner* s = o->addComponent<NPCWaveSpawner>();
    // This spawner has no spawn points, so no pirate comes and the wave stays at 0 while the
    // sounds are checked.
    s->maxWaves = 5;
    s->nextWaveSound = &horn;
    s->completeSound = &complete;
    s->highScoreSound = &best;
    frame(0);  // wave 0 opens at once
    EXPECT_EQ(s->getWave(), 0);
    EXPECT_FLOAT_EQ(source->pitch, 1.01f);
    EXPECT_EQ(source->clip, &horn);
    EXPECT_TRUE(source->isPlaying()) << "played after a delay of 0.5 s";

    settings->levelNum = 3;
    settings->levelType = LevelType::Corvane;
    settings->maxLevelTime = 0;
    settings->levelTime = 30;  // bonus 0: final score = score
    player->score = 900;
    s->EndGame();
    EXPECT_EQ(source->clip, &best) << "900 beats the stored best of 0";
    EXPECT_FLOAT_EQ(source->pitch, 1.0f);

    // Clears the mark left by the first ending so that the level can end again; the best of 900
    // stays stored.
    s->ended = false;
    player->score = 500;
    s->EndGame();
    EXPECT_EQ(source->clip, &complete) << "500 does not beat 900";
}

TEST_F(NPCWaveSpawnerTest, TarnholdPausesBeforeEveryWave) {
    settings->levelType = LevelType::Tarnhold;
    NPCWaveSpawner* s = makeSpawner(2, 3);
    frame(0.05);
    EXPECT_TRUE(s->isInDelay()) << "the first wave begins after a pause";
    // Wave -1 means that no wave has begun, unlike the other level type, where the first check
    // opens wave 0.
    EXPECT_EQ(s->getWave(), -1);
    advanceTo(5.0);
    EXPECT_EQ(s->getWave(), -1);
    advanceTo(5.2);
    EXPECT_EQ(s->getWave(), 0);
    EXPECT_FALSE(s->isInDelay());
}

}  // namespace
}  // namespace th::test
