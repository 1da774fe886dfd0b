// The studio intro prop and the animation prop, driven through engine
// frames, and the game's intro scene (build index 0) played headless with
// the generated art and sound.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../level/LevelTestSupport.h"
#include "UiTestSupport.h"
#include "platform/anim/AnimationSet.h"
#include "platform/anim/Animator.h"
#include "platform/core/Clock.h"
#include "platform/core/World.h"
#include "platform/draw/SpriteRenderer.h"
#include "platform/sound/SoundSource.h"
#include "ui/PropOstrelIntro.h"
#include "ui/PropStaticAnimated.h"
#include "ui/PropTimer.h"
#include "ui/SceneFadeInOut.h"

namespace th::test {
namespace {

class PropOstrelIntroTest : public GameUiTest {
protected:
    static constexpr double kDt = 1.0 / 64;  // exact in binary, so level times add up exactly

    void SetUp() override {
        GameUiTest::SetUp();
        // The parts keep these scales until their phases start; a picture
        // sits one level down so the colour must reach a descendant.
        root = build(Json::parse(R"({ "name": "Intro", "components": [ { "type": "PropOstrelIntro" } ],
            "children": [
              { "name": "Background", "components": [ { "type": "SpriteRenderer",
                  "fields": { "materialColor": [0, 0, 0, 1] } } ] },
              { "name": "Logo", "scale": [0.3, 0.3, 0.3],
                "children": [ { "name": "Picture", "components": [ { "type": "SpriteRenderer" } ] } ] },
              { "name": "Icon", "scale": [0.5, 0.5, 0.5], "components": [ { "type": "SpriteRenderer" } ] } ] })"));
        intro = root->getComponent<PropOstrelIntro>();
        frame(kDt);
    }

    GameObject* part(const char* name) const { return &root->transform().find(name)->gameObject(); }
    float scaleOf(const char* name) const { return part(name)->transform().localScale().x; }
    float alphaOf(const char* name) const {
        return part(name)->getComponentInChildren<SpriteRenderer>()->materialColor.a;
    }

    GameObject* root = nullptr;
    PropOstrelIntro* intro = nullptr;
};

TEST_F(PropOstrelIntroTest, TheIntroRunsItsFivePhasesOnTime) {
    const float t0 = Time::levelTime();
    intro->Trigger(nullptr);
    EXPECT_TRUE(intro->started);
    EXPECT_FLOAT_EQ(intro->quartScaleVec.y, 5.1f);
    EXPECT_FLOAT_EQ(intro->medScaleVec.z, 10.1f);

    // The moment each value is first reached (to 1e-4), with the time it is
    // due after the trigger. Every phase change waits for the first frame
    // strictly past the phase's end, so each change passed may add a frame.
    struct Mark {
        const char* what;
        std::function<bool()> reached;
        float due;
        int changesBefore;
        float at = -1;
    };
    auto near = [](float v, float want) { return std::fabs(v - want) < 1e-4f; };
    std::vector<Mark> marks = {
        {"icon at 10.1", [&] { return near(scaleOf("Icon"), 10.1f); }, 1.5f, 1},
        {"icon at 20", [&] { return near(scaleOf("Icon"), 20); }, 2.5f, 2},
        {"icon clear", [&] { return near(alphaOf("Icon"), 0); }, 2.5f, 2},
        {"logo at 5.1", [&] { return near(scaleOf("Logo"), 5.1f); }, 2.5f, 2},
        {"logo at 10.1", [&] { return near(scaleOf("Logo"), 10.1f); }, 3.5f, 3},
        {"logo clear", [&] { return near(alphaOf("Logo"), 0); }, 3.5f, 3},
        {"background clear", [&] { return near(alphaOf("Background"), 0); }, 4.0f, 4},
    };
    float logoMoved = -1;
    float iconMoved = -1;
    while (Time::levelTime() < t0 + 4.5f) {
        frame(kDt);
        const float now = Time::levelTime() - t0;
        for (Mark& m : marks) {
            if (m.at < 0 && m.reached()) m.at = now;
        }
        if (iconMoved < 0 && scaleOf("Icon") != 0.5f) iconMoved = now;
        if (logoMoved < 0 && scaleOf("Logo") != 0.3f) logoMoved = now;
    }
    for (const Mark& m : marks) {
        EXPECT_GE(m.at, m.due - 1e-4f) << m.what;
        EXPECT_LE(m.at, m.due + static_cast<float>(kDt) * static_cast<float>(m.changesBefore) + 1e-4f) << m.what;
    }
    // The scene's scales hold until each part's first phase.
    EXPECT_GT(iconMoved, 0.5f);
    EXPECT_LT(iconMoved, 0.5f + 3 * kDt);
    EXPECT_GT(logoMoved, 1.5f);
    EXPECT_LT(logoMoved, 1.5f + 4 * kDt);

    // Finished: everything stays where the last phases left it.
    EXPECT_EQ(intro->phase, 5);
    for (int i = 0; i < 30; ++i) frame(kDt);
    EXPECT_FLOAT_EQ(scaleOf("Icon"), 20);
    EXPECT_FLOAT_EQ(scaleOf("Logo"), 10.1f);
    EXPECT_FLOAT_EQ(alphaOf("Icon"), 0);
    EXPECT_FLOAT_EQ(alphaOf("Logo"), 0);
    EXPECT_FLOAT_EQ(alphaOf("Background"), 0);
    const Color bg = part("Background")->getComponent<SpriteRenderer>()->materialColor;
    EXPECT_EQ(bg.r + bg.g + bg.b, 0.0f);  // the background fades as black
}

TEST_F(PropOstrelIntroTest, TheIntroStandsStillWhileTheGameIsFrozen) {
    intro->Trigger(nullptr);
    for (int i = 0; i < 64; ++i) frame(kDt);  // a second: half way through phase 1
    ASSERT_EQ(intro->phase, 1);
    const float icon = scaleOf("Icon");
    Time::setTimeScale(0);
    for (int i = 0; i < 200; ++i) frame(kDt);
    EXPECT_EQ(intro->phase, 1);
    EXPECT_EQ(scaleOf("Icon"), icon);
    Time::setTimeScale(1);
    for (int i = 0; i < 16; ++i) frame(kDt);
    EXPECT_GT(scaleOf("Icon"), icon);
}

TEST_F(PropOstrelIntroTest, TriggeringAgainRestartsWithFreshScales) {
    intro->Trigger(nullptr);
    for (int i = 0; i < 300; ++i) frame(kDt);
    ASSERT_EQ(intro->phase, 5);
    intro->fromScale = 1;
    intro->toScale = 4;
    intro->Trigger(nullptr);
    EXPECT_EQ(intro->phase, 0);
    EXPECT_FLOAT_EQ(intro->quartScaleVec.x, 2);
    EXPECT_FLOAT_EQ(intro->medScaleVec.x, 3);
    for (int i = 0; i < 34; ++i) frame(kDt);  // into phase 1
    ASSERT_EQ(intro->phase, 1);
    EXPECT_NEAR(scaleOf("Icon"), 1, 0.1);  // from the new small scale, not from 20
}

TEST_F(PropOstrelIntroTest, MissingPartsAreLeftOut) {
    GameObject* bare = build(Json::parse(R"({ "name": "Bare", "components": [ { "type": "PropOstrelIntro" } ],
        "children": [ { "name": "Icon" } ] })"));
    auto* p = bare->getComponent<PropOstrelIntro>();
    frame(kDt);
    p->Trigger(nullptr);
    for (int i = 0; i < 300; ++i) frame(kDt);
    EXPECT_EQ(p->phase, 5);
    EXPECT_FLOAT_EQ(bare->transform().find("Icon")->localScale().x, 20);
}

TEST_F(PropOstrelIntroTest, TheAnimationPropPlaysIdle) {
    AnimationSet set;
    set.name = "Test";
    set.defaultState = "Still";
    for (const char* name : {"Still", "Idle"}) {
        AnimState state;
        state.name = name;
        set.states.push_back(state);
    }
    GameObject* o = world().create("Animated");
    o->setActive(false);  // the controller is in place before the animator wakes
    auto* anim = o->addComponent<Animator>();
    anim->controller = &set;
    auto* prop = o->addComponent<PropStaticAnimated>();
    o->setActive(true);
    frame(kDt);
    EXPECT_EQ(anim->currentStateName(), "Still");
    prop->Trigger(nullptr);
    EXPECT_EQ(anim->currentStateName(), "Idle");

    // Without a controller on its object the prop does nothing.
    auto* lone = world().create("Lone")->addComponent<PropStaticAnimated>();
    frame(kDt);
    lone->Trigger(nullptr);
    EXPECT_TRUE(logs.empty());
}

// --- the game's intro scene -----------------------------------------------------

class StudioIntroSceneTest : public GameUiTest {
protected:
    void SetUp() override {
        GameUiTest::SetUp();
        setDataSearchPath({std::string(TARNHOLD_TEST_DIR) + "/../data", std::string(TARNHOLD_BIN_DIR) + "/generated"});
        oldSaveDir_ = persistentDataPath();
        saveDir_ = uniqueTempDir("tarnhold-intro-");
        setPersistentDataPath(saveDir_.string());
        ASSERT_TRUE(world().loadBuildList());
        ASSERT_TRUE(world().loadSceneNow(0));
        intro = findObjectOfType<PropOstrelIntro>();
        ASSERT_NE(intro, nullptr);
        sting = world().find("Sting")->getComponent<SoundSource>();
    }
    void TearDown() override {
        GameUiTest::TearDown();
        setPersistentDataPath(oldSaveDir_);
        std::filesystem::remove_all(saveDir_);
    }

    PropOstrelIntro* intro = nullptr;
    SoundSource* sting = nullptr;

private:
    std::string oldSaveDir_;
    std::filesystem::path saveDir_;
};

TEST_F(StudioIntroSceneTest, TheIntroPlaysWithItsStingAndMovesOnToTheMenu) {
    runFor(0.5, 1.0 / 60);
    EXPECT_TRUE(intro->started);
    EXPECT_FALSE(sting->isPlaying());
    ASSERT_NE(sting->clip, nullptr);
    runFor(0.5, 1.0 / 60);
    EXPECT_TRUE(sting->isPlaying());

    runFor(3.6, 1.0 / 60);  // 4.6 s: the intro is over, the fader has just been asked
    EXPECT_EQ(intro->phase, 5);
    EXPECT_EQ(world().activeSceneBuildIndex(), 0);
    EXPECT_TRUE(SceneFadeInOut::instance()->sceneEnding);
    EXPECT_TRUE(logs.empty()) << logs.front();
    runFor(2.1, 1.0 / 60);
    EXPECT_EQ(world().activeSceneBuildIndex(), 1);
}

TEST_F(StudioIntroSceneTest, AnyKeySkipsToTheMenu) {
    runFor(1.0, 1.0 / 60);
    InputFrame key;
    key.pressKey(Key::Return);
    frame(1.0 / 60, key);
    EXPECT_TRUE(SceneFadeInOut::instance()->sceneEnding);
    runFor(1.0, 1.0 / 60);
    EXPECT_LT(sting->volume, 0.6f);  // the sting fades out with the scene
    runFor(1.1, 1.0 / 60);
    EXPECT_EQ(world().activeSceneBuildIndex(), 1);
}

}  // namespace
}  // namespace th::test
