// The same play at 60, 90, 120 and 144 frames a second: a floating crate,
// a wreck's pieces, and a whole seeded game of the first level with the
// same taps at the same game times end alike.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "LevelTestSupport.h"
#include "level/ItemCrate.h"
#include "level/NPCWaveSpawner.h"
#include "level/Treasure.h"
#include "pirates/GibSmallBoat.h"
#include "pirates/NPCBugger.h"
#include "platform/core/Random.h"
#include "platform/draw/Camera.h"
#include "platform/draw/Sprite.h"
#include "progress/SaveData.h"

namespace th::test {
namespace {

constexpr int kRates[] = {60, 90, 120, 144};

using FrameRateTest = LevelTest;

// One second of a crate floating towards a point 10 units away: before,
// 2.60 units at 60 frames a second and 4.52 at 120, and a rock of 6.1
// degrees against 12.3.
TEST_F(FrameRateTest, ACrateDriftsAndRocksAsFarInASecondAtAnyFrameRate) {
    for (int rate : kRates) {
        SCOPED_TRACE(rate);
        GameObject* o = world().create("crate");
        auto* crate = o->addComponent<ItemCrate>();
        crate->crateType = CrateType::Empty;
        crate->maxLifeTime = 100;
        frame(0);
        // No new drift point during the second: the target stays put.
        crate->dirChangeTime = Time::levelTime();
        crate->dirChangeWait = 100;
        crate->targetPos = {10, 0};
        for (int i = 0; i < rate; ++i) frame(1.0 / rate);
        EXPECT_NEAR(o->transform().position().x, 10 * (1 - std::pow(0.995f, 60.0f)), 1e-3f);
        EXPECT_NEAR(o->transform().position().x, 2.60f, 0.01f);
        float turn = o->transform().localEulerAngles().z;
        if (turn > 180) turn -= 360;
        EXPECT_NEAR(turn, 6.1f, 0.15f);
        destroyImmediate(o);
    }
}

// A wreck's piece drifts by a step per 1/60 s that shrinks with its age, so
// it stands at the same place at the same time whatever the frame rate, and
// its drift ends and its fade begins together.
TEST_F(FrameRateTest, AWrecksPiecesDriftAndFadeAlikeAtAnyFrameRate) {
    Sprite piece;
    struct Seen {
        Vec3 at1s, atEnd;
        float lifeEnd;
    };
    std::vector<Seen> seen;
    for (int rate : kRates) {
        SCOPED_TRACE(rate);
        GameObject* o = world().create("Wreck");
        auto* wreck = o->addComponent<GibSmallBoat>();
        wreck->gibSprites = {&piece};
        frame(0);
        ASSERT_EQ(wreck->gibs.size(), 1u);
        GameObject* first = wreck->gibs[0].get();
        first->transform().setRotation(Quat::euler(0, 0, 30));  // the same heading at every rate
        const Vec3 from = first->transform().position();
        for (int i = 0; i < rate; ++i) frame(1.0 / rate);
        Seen s;
        s.at1s = first->transform().position() - from;
        for (int i = 0; i < 2 * rate && wreck->lifeEnd == 0; ++i) frame(1.0 / rate);
        s.atEnd = first->transform().position() - from;
        s.lifeEnd = wreck->lifeEnd - wreck->lifeStart;
        seen.push_back(s);
        destroyImmediate(o);
    }
    // With the defaults a piece drifts about 0.55 units in 2.33 s.
    EXPECT_NEAR(distance(seen[0].atEnd, Vec3{}), 0.545f, 0.01f);
    for (const Seen& s : seen) {
        EXPECT_NEAR(distance(s.at1s, seen[0].at1s), 0, 3e-3f);
        EXPECT_NEAR(distance(s.atEnd, seen[0].atEnd), 0, 3e-3f);
        EXPECT_NEAR(s.lifeEnd, seen[0].lifeEnd, 1.0f / 60);
    }
}

// The first level played from its scene with the same seed and the same
// taps at the same game times (every 0.1 s, at the living pirate nearest
// the treasure) at different frame rates.
class FrameRateLevelTest : public LevelSceneTest {
protected:
    struct Result {
        GameMode mode = GameMode::Neutral;
        float score = 0, bonus = 0, finalScore = 0, levelTime = 0;
        int wave = 0, taps = 0, hits = 0, crates = 0, pirates = 0;
        std::vector<Vec3> piratesEverySecond;  // every living pirate, each whole second of play
    };

    Result play(int rate, double seconds) {
        // Every run starts from nothing: a new engine, empty saves.
        engine.reset();
        Template::clearCache();
        std::filesystem::remove_all(saveDir);
        std::filesystem::create_directories(saveDir);
        engine = std::make_unique<Engine>(config());
        EXPECT_TRUE(world().loadBuildList());
        SaveData::CorvaneTutorial noTutorial;
        noTutorial.corvaneTutorialEnabled = false;
        EXPECT_TRUE(SaveData::SaveLoadCorvaneTutorial::Save(noTutorial));
        Random::seed(7);
        EXPECT_TRUE(world().loadSceneNow(2));
        const double dt = 1.0 / rate;
        frame(dt);
        frame(0.5);
        InputFrame esc;
        esc.releaseKey(Key::Escape);
        frame(dt, esc);
        EXPECT_EQ(GameManager::instance()->mode, GameMode::Playing);

        Result r;
        Treasure* treasure = findObjectOfType<Treasure>();
        // Slot index and generation name an object for the whole run.
        std::set<std::pair<std::uint32_t, std::uint32_t>> crates, pirates;
        auto key = [](const Object& o) { return std::make_pair(o.id().index, o.id().generation); };
        double nextTap = 0.1, nextLook = 1;
        bool down = false;
        for (long i = 0; i < static_cast<long>(seconds * rate); ++i) {
            const GameMode m = GameManager::instance()->mode;
            if (m == GameMode::LevelComplete || m == GameMode::GameOver) break;
            for (ItemCrate* c : findObjectsOfType<ItemCrate>()) crates.insert(key(*c));
            for (NPCBugger* p : findObjectsOfType<NPCBugger>()) pirates.insert(key(*p));
            const double now = Time::levelTime();
            if (now >= nextLook - 1e-4) {
                nextLook += 1;
                for (NPCBugger* p : findObjectsOfType<NPCBugger>()) {
                    if (p->hitpoints > 0) r.piratesEverySecond.push_back(p->transform().position());
                }
            }
            InputFrame in;
            if (down) {
                in.touches.push_back({0, TouchPhase::Ended, {0, 0}});
                down = false;
            } else if (now >= nextTap - 1e-4) {
                nextTap += 0.1;
                NPCBugger* nearest = nullptr;
                float best = std::numeric_limits<float>::max();
                for (NPCBugger* p : findObjectsOfType<NPCBugger>()) {
                    const float d = distance(p->transform().position(), treasure->transform().position());
                    if (p->hitpoints > 0 && d < best && p->transform().position().y < 5) {
                        best = d;
                        nearest = p;
                    }
                }
                if (nearest) {
                    const Vec3 s = Camera::main()->worldToScreenPoint(nearest->transform().position());
                    in.touches.push_back({0, TouchPhase::Began, {s.x, s.y}});
                    down = true;
                }
            }
            frame(dt, in);
        }
        PlayerController* player = levelPlayer();
        r.mode = GameManager::instance()->mode;
        r.score = player->score;
        r.bonus = player->bonus;
        r.finalScore = player->final_score;
        r.levelTime = LevelSettings::instance()->levelTime;
        r.wave = player->getWave();
        r.taps = player->totalTaps;
        r.hits = player->totalHits;
        r.crates = static_cast<int>(crates.size());
        r.pirates = static_cast<int>(pirates.size());
        return r;
    }
};

TEST_F(FrameRateLevelTest, TheSameTapsAtTheSameTimesEndTheGameAlikeAtAnyFrameRate) {
    const Result base = play(60, 200);
    ASSERT_EQ(base.mode, GameMode::LevelComplete);
    EXPECT_GT(base.crates, 0);
    for (int rate : {120, 90, 144}) {
        SCOPED_TRACE(rate);
        const Result r = play(rate, 200);
        EXPECT_EQ(r.mode, base.mode);
        EXPECT_EQ(r.score, base.score);
        EXPECT_EQ(r.wave, base.wave);
        EXPECT_EQ(r.taps, base.taps);
        EXPECT_EQ(r.hits, base.hits);
        EXPECT_EQ(r.crates, base.crates);
        EXPECT_EQ(r.pirates, base.pirates);
        EXPECT_EQ(r.piratesEverySecond, base.piratesEverySecond);
        // The game ends on the first frame a second after the last sink, so
        // its length, and with it the time bonus, may differ by a frame.
        EXPECT_NEAR(r.levelTime, base.levelTime, 2.0 / 60);
        EXPECT_NEAR(r.finalScore, base.finalScore, 10 * 2.0 / 60 + 1e-3);
    }
}

}  // namespace
}  // namespace th::test
