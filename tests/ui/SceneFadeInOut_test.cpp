#include "ui/SceneFadeInOut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "UiTestSupport.h"
#include "platform/resources/PendingFiles.h"
#include "platform/sound/SoundSource.h"
#include "platform/ui/Canvas.h"
#include "ui/PropAudio.h"
#include "ui/PropEndScene.h"

namespace th::test {
namespace {

// Test build list: 0 first, 1 menu, 2 red (red start colour), 3 three (with
// an end-scene prop and a sound prop), 4 four, 5 nofader (no fader object),
// 6 broken (fails to build).
class SceneFadeInOutTest : public GameUiTest {
protected:
    void SetUp() override {
        GameUiTest::SetUp();
        ASSERT_TRUE(world().loadBuildList());
        ASSERT_TRUE(world().loadSceneNow(0));
        fader = SceneFadeInOut::instance();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the fader
        // without checking it again.
        ASSERT_NE(fader, nullptr);
    }
    int activeIndex() const { return world().activeSceneBuildIndex(); }
    int sceneHandle() const { return world().activeScene().handle; }
    Canvas* faderCanvas() const { return fader->gameObject()->getComponent<Canvas>(); }

    SceneFadeInOut* fader = nullptr;
};

TEST_F(SceneFadeInOutTest, TheFadeInUncoversTheSceneAfterItsDuration) {
    EXPECT_EQ(fader->coverColor(), Color::black());
    EXPECT_FALSE(fader->sceneReady);
    frame(0.5);
    // A pass of 1/60 s moves elapsed / (10 x 2²) of the remaining way; this
    // pass of 0.5 s counts as the longest frame, 1/3 s: twenty such passes.
    EXPECT_NEAR(fader->coverColor().a, std::pow(1 - 0.5f / 40, 20.0f), 1e-5f);
    for (int i = 0; i < 3; ++i) frame(0.5);
    EXPECT_FALSE(fader->sceneReady);  // exactly 2 s: not more
    EXPECT_TRUE(faderCanvas()->enabled());
    frame(0.01);
    EXPECT_TRUE(fader->sceneReady);
    EXPECT_EQ(fader->coverColor(), Color::clear());
    EXPECT_FALSE(faderCanvas()->enabled());
}

// The cover fades as fast at any frame rate: a pass of 1/60 s moves its
// share of the way, shorter passes together as far.
TEST_F(SceneFadeInOutTest, TheFadeInLooksTheSameAtAnyFrameRate) {
    std::vector<float> alphaAt1s;
    for (int rate : {60, 90, 120, 144}) {
        SCOPED_TRACE(rate);
        TearDown();
        SetUp();
        for (int i = 0; i < rate; ++i) frame(1.0 / rate);
        alphaAt1s.push_back(fader->coverColor().a);
        EXPECT_FALSE(fader->sceneReady);
    }
    // 60 passes of (k / 60) / 40: about 0.47 of the cover is left.
    EXPECT_NEAR(alphaAt1s[0], 0.47f, 0.01f);
    for (float a : alphaAt1s) EXPECT_NEAR(a, alphaAt1s[0], 0.01f);
}

TEST_F(SceneFadeInOutTest, EndSceneLoadsTheNextIndexAfterItsDurationOnRealTime) {
    ASSERT_TRUE(world().loadSceneNow(3));
    // Outlasts the 2 s fade-in, so the fade-out starts from an uncovered screen.
    runFor(2.5);
    Time::setTimeScale(0);  // the game manager freezes the game first
    // An index of -1 asks for the scene after the active one, here 4 after 3.
    fader->EndScene(true, -1);
    EXPECT_FALSE(fader->sceneReady);
    frame(0.5);
    EXPECT_TRUE(faderCanvas()->enabled());
    EXPECT_GT(fader->coverColor().a, 0.0f);
    // With the frame above this makes exactly 2 s, which is not yet past the end; the extra 0.01 s
    // below brings the load.
    for (int i = 0; i < 3; ++i) frame(0.5);
    EXPECT_EQ(activeIndex(), 3);
    frame(0.01);
    EXPECT_EQ(activeIndex(), 4);
    EXPECT_EQ(SceneFadeInOut::instance(), fader);
    EXPECT_TRUE(fader->getSceneStarting());
}

TEST_F(SceneFadeInOutTest, TheScreenStaysCoveredUntilTheNextScenesFilesHaveArrived) {
    ASSERT_TRUE(world().loadSceneNow(3));
    runFor(2.5);
    const std::vector<std::string> four = {std::string(TARNHOLD_TEST_DIR) + "/ui/data/scenes/four.json"};
    markFilesPending(four);
    struct Arrive {
        const std::vector<std::string>& paths;
        ~Arrive() { markFilesArrived(paths); }
    } arrive{four};
    fader->EndScene(true, 4);
    for (int i = 0; i < 10; ++i) frame(0.5);
    EXPECT_EQ(activeIndex(), 3) << "no load while the scene is on its way";
    EXPECT_GT(fader->coverColor().a, 0.5f);
    EXPECT_TRUE(faderCanvas()->enabled());
    markFilesArrived(four);
    frame(0.01);
    frame(0.01);
    EXPECT_EQ(activeIndex(), 4);
}

TEST_F(SceneFadeInOutTest, ALaterScenesFaderHandsOverItsRedStartColourAndGoes) {
    GameObject* survivor = fader->gameObject();
    runFor(2.5);
    ASSERT_TRUE(fader->sceneReady);
    fader->EndScene(true, 2);
    runFor(2.05);
    ASSERT_EQ(activeIndex(), 2);
    EXPECT_EQ(SceneFadeInOut::instance()->gameObject(), survivor);
    EXPECT_EQ(findObjectsOfType<SceneFadeInOut>(true).size(), 1u);
    EXPECT_EQ(world().find("RedFader"), nullptr);
    EXPECT_EQ(fader->startColor, Color::red());
    EXPECT_EQ(fader->coverColor(), Color::red());
    EXPECT_FALSE(fader->sceneReady);
    EXPECT_TRUE(faderCanvas()->enabled());
    frame(0.5);
    EXPECT_NEAR(fader->coverColor().r, std::pow(1 - 0.5f / 40, 20.0f), 1e-5f);
    EXPECT_EQ(fader->coverColor().g, 0.0f);
}

TEST_F(SceneFadeInOutTest, ALoadIsAskedForOnceEvenWithoutAFaderInTheNextScene) {
    const int handle = sceneHandle();
    fader->EndScene(true, 5);
    fader->EndScene(true, 5);  // asked twice: still one fade and one load
    runFor(2.05);
    EXPECT_EQ(activeIndex(), 5);
    EXPECT_EQ(sceneHandle(), handle + 1);
    // Leaves time for a second load to show up, which would raise the handle again.
    runFor(3);
    EXPECT_EQ(sceneHandle(), handle + 1);
    // Nothing in that scene restarts the fade-in, so the fader uncovers it itself.
    EXPECT_TRUE(logged("has no fader object"));
    EXPECT_TRUE(fader->sceneReady);
}

TEST_F(SceneFadeInOutTest, ASceneThatFailsToLoadLeavesThePlayerInTheOldSceneUncovered) {
    const int handle = sceneHandle();
    // A Ref tests false once its object is destroyed, which a raw pointer could not tell.
    Ref<GameObject> faderObject(fader->gameObject());
    fader->EndScene(true, 6);
    runFor(2.05);
    EXPECT_EQ(activeIndex(), 0);
    EXPECT_EQ(sceneHandle(), handle);
    EXPECT_TRUE(faderObject) << "the old scene was not destroyed";
    EXPECT_TRUE(
        logged("scenes/broken.json: /objects/0/components/0: unknown component type \"NoSuchComponent\" "
               "(in object \"Reef\")"));
    // Reef belongs to the scene that failed to build, and no part of that scene may stay in the
    // world.
    EXPECT_EQ(world().find("Reef"), nullptr);
    runFor(3);
    EXPECT_TRUE(logged("the next scene did not load; uncovering scene \"first\" again"));
    EXPECT_FALSE(logged("has no fader object"));
    EXPECT_TRUE(fader->sceneReady) << "the player is not left before a covered screen";
}

TEST_F(SceneFadeInOutTest, ALoadAlreadyPendingIsNotFollowedByASecond) {
    const int handle = sceneHandle();
    fader->EndScene(true, 4);
    // Exactly 2 s is not past the end of the fade, so the fader would ask for scene 4 in the next
    // frame. By then the load of scene 1 is pending, and that one stands.
    runFor(2.0);
    world().loadScene(1);  // someone else's load, due at the end of the very frame the fade ends
    frame(0.05);
    EXPECT_EQ(activeIndex(), 1);
    runFor(3);
    EXPECT_EQ(activeIndex(), 1);
    EXPECT_EQ(sceneHandle(), handle + 1);
}

TEST_F(SceneFadeInOutTest, EndSceneWithoutALoadCoversAndUncoversTheSameScene) {
    runFor(2.5);
    const int handle = sceneHandle();
    // The build list ends at 6, but with false as the first argument the index 7 is not used.
    fader->EndScene(false, 7);
    runFor(2.0);
    EXPECT_FALSE(fader->sceneReady);
    EXPECT_GT(fader->coverColor().a, 0.1f);
    frame(0.05);  // the fade-out is over: the fade-in starts at once
    EXPECT_TRUE(fader->getSceneStarting());
    runFor(2.0);
    EXPECT_FALSE(fader->sceneReady);
    frame(0.05);
    EXPECT_TRUE(fader->sceneReady);
    EXPECT_EQ(fader->coverColor(), Color::clear());
    EXPECT_EQ(sceneHandle(), handle);
}

TEST_F(SceneFadeInOutTest, SoundPropsFadeOutOnLevelTime) {
    ASSERT_TRUE(world().loadSceneNow(3));
    frame(0.02);
    auto* source = world().find("Music")->getComponent<SoundSource>();
    source->play();
    fader->EndScene(false, 0);
    frame(0.25);
    frame(0.25);
    frame(0.25);
    frame(0.25);
    // One second of level time halves the volume from 0.8 to 0.4. The frozen frame below leaves it
    // there, and another 1.1 s brings it to zero.
    EXPECT_NEAR(source->volume, 0.8f * 0.5f, 1e-4f);
    Time::setTimeScale(0);
    frame(0.25);
    EXPECT_NEAR(source->volume, 0.4f, 1e-4f);
    Time::setTimeScale(1);
    runFor(1.1);
    EXPECT_EQ(source->volume, 0.0f);
    // The prop drops its flag when the fade is finished.
    EXPECT_FALSE(world().find("Music")->getComponent<PropAudio>()->fadeOut);
}

TEST_F(SceneFadeInOutTest, TriggersMoveOnOrReturnToTheMenu) {
    // The end-scene prop names its scene's own fader object, which removed
    // itself in favour of the survivor.
    ASSERT_TRUE(world().loadSceneNow(3));
    auto* exit = world().find("Exit")->getComponent<PropEndScene>();
    // The prop's reference is empty by now, yet its Trigger still reaches the surviving fader and
    // leads from 3 to the menu at 1.
    EXPECT_FALSE(exit->sceneFader);
    exit->Trigger(nullptr);
    runFor(2.05);
    EXPECT_EQ(activeIndex(), 1);

    // The fader's own Trigger goes to the following index instead: 1 to 2 here, then 2 to 3 when
    // the call is sent by name.
    fader->Trigger(nullptr);
    runFor(2.05);
    EXPECT_EQ(activeIndex(), 2);
    EXPECT_EQ(sendMessage(fader->gameObject(), "Trigger"), 1);
    runFor(2.05);
    EXPECT_EQ(activeIndex(), 3);
}

}  // namespace
}  // namespace th::test
