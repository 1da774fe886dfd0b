#include "level/MusicPlayer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "../platform/core/CoreTestSupport.h"
#include "level/NPCWaveSpawner.h"
#include "platform/sound/AudioClip.h"
#include "platform/sound/SoundSource.h"

namespace th::test {
namespace {

// The rows fit wave * tracks / maxWaves rounded down: wave 3 gives 3 * 4 / 8 = 1.5, so track 1.
// Wave -1 gives -1, and zero maxWaves gives track 0 instead of a division by zero.
TEST(MusicPlayerIntensity, FourTracksOverEightWaves) {
    const struct {
        int wave, maxWaves, wanted;
    } cases[] = {{-1, 8, -1}, {0, 8, 0}, {1, 8, 0}, {2, 8, 1}, {3, 8, 1}, {4, 8, 2},
                 {5, 8, 2},   {6, 8, 3}, {7, 8, 3}, {3, 0, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.wave) + " of " + std::to_string(c.maxWaves));
        EXPECT_EQ(MusicPlayer::wantedIntensity(c.wave, c.maxWaves, 4), c.wanted);
    }
}

// An endless level has no last wave to scale by: its tracks start at listed
// wave numbers.
TEST(MusicPlayerIntensity, ListedWavesStartTheTracksOfAnEndlessLevel) {
    const std::vector<int> starts{3, 6, 10};
    const struct {
        int wave, wanted;
    } cases[] = {{-1, 0}, {0, 0}, {2, 0}, {3, 1}, {5, 1}, {6, 2}, {9, 2}, {10, 3}, {40, 3}};
    for (const auto& c : cases) EXPECT_EQ(MusicPlayer::wantedIntensity(c.wave, starts), c.wanted) << c.wave;
    EXPECT_EQ(MusicPlayer::wantedIntensity(50, std::vector<int>{}), 0);
}

class MusicPlayerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            tracks[i].name = "track" + std::to_string(i);
            tracks[i].sampleRate = 1000;
            tracks[i].samples.assign(2000, AudioClip::toSample(0.1f));  // 2 s each
        }
        spawner = world().create("NPCWaveSpawner")->addComponent<NPCWaveSpawner>();
        spawner->setEnabled(false);  // waves are set by hand
        spawner->maxWaves = 8;
        GameObject* o = world().create("Music");
        // Kept inactive until the clips are in place, so that the player starts with the full list
        // and maxIntensity comes out as 4.
        o->setActive(false);
        source = o->addComponent<SoundSource>();
        source->loop = true;
        source->playOnAwake = false;
        music = o->addComponent<MusicPlayer>();
        // The list holds pointers into the fixture's own array, which stays put for the whole
        // test.
        for (const AudioClip& t : tracks) music->clips.push_back(&t);
        o->setActive(true);
        frame(0.02);
    }
    /// One frame that ends `dt` seconds after the track position `at`.
    void frameFrom(float at, double dt = 0.02) {
        source->setTime(at);
        frame(dt);
    }

    std::array<AudioClip, 4> tracks;
    NPCWaveSpawner* spawner = nullptr;
    SoundSource* source = nullptr;
    MusicPlayer* music = nullptr;
};

TEST_F(MusicPlayerTest, StartsWithTheCalmTrackAndKeepsItThroughTheFirstWaves) {
    EXPECT_EQ(music->maxIntensity, 4);
    EXPECT_EQ(source->clip, &tracks[0]);
    EXPECT_TRUE(source->isPlaying());
    for (int wave : {-1, 0, 1}) {
        spawner->currentWave = wave;
        // The frame ends at 1.97 s, inside the window for a change, so it is the wave and not the
        // position that keeps the track. Wave -1 asks for -1 and must not move it either.
        frameFrom(1.95f);
        EXPECT_EQ(music->currentIntensity, 0);
    }
}

TEST_F(MusicPlayerTest, ChangesOnlyInTheLastTenthOfTheTrack) {
    spawner->currentWave = 2;
    frameFrom(1.0f);
    frameFrom(1.85f);  // 0.13 s left
    EXPECT_EQ(source->clip, &tracks[0]);
    // 1.85 + 0.2 passes the 2 s end and wraps round to 0.05, so no frame ends inside the window.
    frameFrom(1.85f, 0.2);  // the end went by between two frames: wait for the next loop
    EXPECT_EQ(source->clip, &tracks[0]);
    EXPECT_LT(source->time(), 0.1f);
    frameFrom(1.89f);  // 0.09 s left
    EXPECT_EQ(music->currentIntensity, 1);
    EXPECT_EQ(source->clip, &tracks[1]);
    EXPECT_NEAR(source->time(), 0.0f, 1e-6f);  // from the start

    spawner->currentWave = 3;  // still intensity 1: nothing to do
    frameFrom(1.95f);
    EXPECT_NEAR(source->time(), 1.97f, 1e-3f);
}

TEST_F(MusicPlayerTest, EndlessWavesStayOnTheLastTrackAndNoWavesNeverChange) {
    spawner->currentWave = 20;  // open waters, far past maxWaves
    frameFrom(1.95f);
    EXPECT_EQ(music->currentIntensity, 3);
    EXPECT_EQ(source->clip, &tracks[3]);
    frameFrom(1.95f);
    EXPECT_EQ(source->clip, &tracks[3]);

    music->currentIntensity = 0;
    source->clip = &tracks[0];
    spawner->maxWaves = 0;
    spawner->currentWave = 5;
    frameFrom(1.95f);
    EXPECT_EQ(music->currentIntensity, 0);

    // An endless level (maxWaves 0) that lists its tracks' waves climbs by them.
    music->trackWaves = {3, 6, 10};
    frameFrom(1.95f);
    EXPECT_EQ(music->currentIntensity, 1);
    EXPECT_EQ(source->clip, &tracks[1]);
    spawner->currentWave = 12;
    frameFrom(1.95f);
    EXPECT_EQ(music->currentIntensity, 3);
}

}  // namespace
}  // namespace th::test
