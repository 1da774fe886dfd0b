/*
 * Runs the coin display frame by frame in a small scene built from JSON and records the counts it
 * passes through. makeScene saves the coins before it creates the avatar that reads them, and
 * countUp then runs frames until the display's atCoins matches the avatar's coins. No step comes
 * before the fade-in has ended. After a reward, a rising count covers half the remaining coins per
 * step, with a pop and a tick; without one the display jumps there silently.
 */
#include "progress/MainMenuHUD.h"

#include <gtest/gtest.h>

#include <vector>

#include "PlayerAvatarTestSupport.h"
#include "level/GameManager.h"
#include "platform/core/Clock.h"
#include "platform/sound/AudioClip.h"
#include "platform/sound/SoundSource.h"
#include "platform/ui/UiGraphic.h"
#include "ui/Popper.h"
#include "ui/SceneFadeInOut.h"

namespace th::test {
namespace {

class MainMenuHUDTest : public AvatarTest {
protected:
    void SetUp() override {
        AvatarTest::SetUp();
        addDefaultSheets(1);
        tick.name = "CoinTick";
        // Silent samples are enough, but the clip needs some length so that the source is still
        // playing when countUp looks at it after the frame.
        tick.samples.assign(44100, 0.0f);
    }

    /// The fader (fade-in of `fadeIn` seconds), a game manager that finds
    /// it, the avatar with `coins`, a popper and the coin display.
    void makeScene(int coins, bool rewarded, float fadeIn = 2) {
        build({{"template", "templates/ui/fader.json"}, {"set", {{"SceneFadeInOut", {{"startDuration", fadeIn}}}}}});
        gm = world().create("GameManager")->addComponent<GameManager>();
        gm->playerRewarded = rewarded;
        savePlayer(coins, 0, 0);
        avatar = makeAvatar();
        popper =
            build({{"name", "Coin"}, {"components", {{{"type", "Popper"}, {"fields", {{"useScaledTime", false}}}}}}})
                ->getComponent<Popper>();
        GameObject* h =
            build({{"name", "CoinDisplay"},
                   {"components", {{{"type", "MainMenuHUD"}, {"fields", {{"coinsTexts", {"#shadow", "#text"}}}}}}},
                   {"children",
                    {{{"name", "Shadow"}, {"id", "shadow"}, {"components", {{{"type", "UiText"}}}}},
                     {{"name", "Text"}, {"id", "text"}, {"components", {{{"type", "UiText"}}}}},
                     {{"name", "Tick"},
                      {"components", {{{"type", "SoundSource"}, {"fields", {{"playOnAwake", false}}}}}}}}}});
        hud = h->getComponent<MainMenuHUD>();
        sound = h->getComponentInChildren<SoundSource>();
        sound->clip = &tick;
        texts = h->getComponentsInChildren<UiText>();
    }

    /// Runs frames of 20 ms until the display shows the coins (or `limit`
    /// seconds pass) and lists every count shown, checking that each step
    /// popped and sounded (`withEffects`) or stayed silent.
    std::vector<int> countUp(bool withEffects, double limit = 10) {
        std::vector<int> shown;
        // A negative value means no step yet, so the first step has no gap to check.
        float lastStep = -1;
        for (double t = 0; t < limit && hud->atCoins != avatar->coins; t += 0.02) {
            const int before = hud->atCoins;
            frame(0.02);
            if (hud->atCoins == before) {
                EXPECT_EQ(popper->poppingState, Popper::PopperState::Nothing);
                EXPECT_FALSE(sound->isPlaying());
                continue;
            }
            shown.push_back(hud->atCoins);
            EXPECT_TRUE(SceneFadeInOut::instance()->sceneReady) << "a step before the fade-in ended";
            if (lastStep >= 0) {
                EXPECT_GT(Time::realTime() - lastStep, 0.1f);
            }
            lastStep = Time::realTime();
            EXPECT_EQ(popper->poppingState == Popper::PopperState::PopOut, withEffects);
            EXPECT_EQ(sound->isPlaying(), withEffects);
            for (UiText* text : texts) EXPECT_EQ(text->text, std::to_string(hud->atCoins));
            // Reset the effects so the next step shows its own.
            popper->poppingState = Popper::PopperState::Nothing;
            sound->stop();
        }
        return shown;
    }

    AudioClip tick;
    GameManager* gm = nullptr;
    PlayerAvatar* avatar = nullptr;
    Popper* popper = nullptr;
    MainMenuHUD* hud = nullptr;
    SoundSource* sound = nullptr;
    std::vector<UiText*> texts;
};

TEST_F(MainMenuHUDTest, TheDisplayCountsUpAfterARewardAndJumpsOtherwise) {
    struct Case {
        bool rewarded;
        int coins;
        int startAt;
        std::vector<int> shown;
    };
    // Half the gap is rounded up: from 875 the remaining 125 gives 63 and so 938, and from 999 the
    // last 1 gives 1. Rounding down would stay at 999 for good.
    const Case cases[] = {
        {true, 1000, 0, {500, 750, 875, 938, 969, 985, 993, 997, 999, 1000}},
        {true, 1, 0, {1}},
        {true, 100, 500, {100}},  // a lower count is reached at once
        {false, 1000, 0, {1000}},
        {false, 3, 8, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.coins) + (c.rewarded ? " rewarded" : " not rewarded"));
        makeScene(c.coins, c.rewarded);
        // Set before the first frame, while the fade-in still holds the display back. countUp
        // expects effects in every rewarded case, even where 500 drops straight to 100.
        hud->atCoins = c.startAt;
        EXPECT_EQ(countUp(c.rewarded), c.shown);
        EXPECT_EQ(hud->atCoins, c.coins);
        // Destroy the scene's objects for the next case.
        for (const auto& o : world().objects()) {
            // Only roots are destroyed, as children go with their parent; the frame afterwards
            // lets the removal finish before the next makeScene.
            if (o && !o->parent()) world().destroy(o.get());
        }
        frame(0.02);
    }
}

TEST_F(MainMenuHUDTest, NothingCountsBeforeTheFadeInHasEnded) {
    makeScene(40, true, 5);
    // 49 frames of 0.1 s stop just short of the 5 second fade-in. The texts are still empty and
    // not "0", since nothing is written to them before the first step.
    runFor(4.9, 0.1);
    EXPECT_FALSE(SceneFadeInOut::instance()->sceneReady);
    EXPECT_EQ(hud->atCoins, 0);
    for (UiText* text : texts) EXPECT_EQ(text->text, "");
    EXPECT_EQ(countUp(true), (std::vector<int>{20, 30, 35, 38, 39, 40}));
}

TEST_F(MainMenuHUDTest, WithoutAFaderOrAnAvatarTheDisplayStaysPut) {
    makeScene(40, true);
    destroyImmediate(SceneFadeInOut::instance()->gameObject());
    // Three seconds would be enough for the 2 second fade-in, so it is the missing fader that
    // holds the count at 0.
    runFor(3);
    EXPECT_EQ(hud->atCoins, 0);
    // The avatar pointer dangles from here on, so countUp, which reads its coins, cannot be used
    // any more.
    destroyImmediate(avatar->gameObject());
    runFor(0.5);
    EXPECT_EQ(hud->atCoins, 0);
    EXPECT_TRUE(logs.empty()) << logs.front();
}

}  // namespace
}  // namespace th::test
