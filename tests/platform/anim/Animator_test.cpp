/*
 * Steps a small JSON-defined animation set through fixed frame times and checks which state and
 * sprite frame result. The fixture registers the set and hangs a renderer and an animator on one
 * object. The tests then drive the animator by direct plays, parameters or the time scale, and
 * read back the state name, the shown sprite and the normalized time. The last test switches that
 * object off and runs a particle emitter on the same engine.
 */
#include <gtest/gtest.h>

#include "platform/anim/AnimationSet.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ParticleEmitter.h"
#include "platform/draw/MediaTestSupport.h"
#include "platform/draw/SpriteRenderer.h"

namespace th {
namespace {

// A pirate-like set: looping idle, a one-shot stagger that returns to idle,
// a dive reached by a bool, a wave reached by a trigger from any state.
class AnimatorTest : public test::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        for (const char* n : {"Idle_0", "Idle_1", "Stagger_0", "Stagger_1", "Stagger_2", "Dive_0", "Wave_0"})
            solidSprite(n, 1, 1, {1, 1, 1, 255});
        // StaggerWest leaves by "next", Wave by a transition with an exit time. DiveWest has
        // neither, so only the transition without a "from", which applies in any state, can take
        // it to Wave.
        Json j = Json::parse(R"({
            "name": "Pirate",
            "states": [
                {"name": "IdleWest", "frames": ["Idle_0", "Idle_1"], "fps": 4, "loop": true},
                {"name": "StaggerWest", "frames": ["Stagger_0", "Stagger_1", "Stagger_2"], "fps": 10, "loop": false, "next": "IdleWest"},
                {"name": "DiveWest", "frames": ["Dive_0"], "fps": 1, "loop": false, "speedParameter": "Speed"},
                {"name": "Wave", "frames": ["Wave_0"], "fps": 2, "loop": false}],
            "parameters": [{"name": "Dive", "type": "bool"}, {"name": "Hello", "type": "trigger"},
                           {"name": "Speed", "type": "float", "default": 1}],
            "transitions": [
                {"from": "IdleWest", "to": "DiveWest", "conditions": [{"parameter": "Dive", "op": "true"}]},
                {"to": "Wave", "conditions": [{"parameter": "Hello"}]},
                {"from": "Wave", "to": "IdleWest", "exitTime": 1}]})");
        AnimationSet set;
        std::string error;
        ASSERT_TRUE(parseAnimationSet(j, "pirate.json", set, error)) << error;
        // Registered before the lookup below, which finds the set by the "name" in its JSON.
        Resources::addAnimation(std::move(set));
        GameObject* o = engine->world().create("Pirate");
        sprite = o->addComponent<SpriteRenderer>();
        anim = o->addComponent<Animator>();
        anim->controller = Resources::animation("Pirate");
    }
    // Needs a frame already shown, so call it only after a frame() or a play().
    const std::string& frameName() const { return sprite->sprite->name; }
    SpriteRenderer* sprite = nullptr;
    Animator* anim = nullptr;
};

TEST_F(AnimatorTest, LoopsFramesAndLeavesAOneShotForItsNextState) {
    frame(0.1);
    EXPECT_EQ(anim->currentStateName(), "IdleWest");
    EXPECT_EQ(frameName(), "Idle_0");
    // At 4 fps a frame lasts 0.25 s: 0.3 s in all shows the second, and 0.55 s has wrapped past
    // the 0.5 s loop.
    frame(0.2);
    EXPECT_EQ(frameName(), "Idle_1");
    frame(0.25);
    EXPECT_EQ(frameName(), "Idle_0") << "looped";
    anim->play("StaggerWest");
    EXPECT_EQ(frameName(), "Stagger_0") << "the new state shows at once";
    frame(0.15);
    EXPECT_EQ(anim->currentStateName(), "StaggerWest");
    EXPECT_EQ(frameName(), "Stagger_1");
    frame(0.1);
    EXPECT_EQ(frameName(), "Stagger_2");
    frame(0.1);
    EXPECT_EQ(anim->currentStateName(), "IdleWest") << "0.3 s: the stagger is over";
    // 0.15 + 0.1 + 0.1 = 0.35 s played, 0.05 s more than the stagger's three frames at 10 fps; the
    // idle loop lasts 0.5 s.
    EXPECT_NEAR(anim->normalizedTime(), 0.05f / 0.5f, 1e-4f) << "the rest of the frame counts in the next state";
}

TEST_F(AnimatorTest, PlayAtANormalisedTimeAndTheSpeedParameter) {
    // Half of three frames is 1.5, which falls in the frame with index 1.
    anim->play("StaggerWest", 0, 0.5f);
    EXPECT_EQ(frameName(), "Stagger_1");
    anim->play("StaggerWest", -1, -1);
    EXPECT_NEAR(anim->normalizedTime(), 0.5f, 1e-6f) << "replaying without a time keeps the time";
    anim->play("DiveWest", 0, 2.5f);
    EXPECT_EQ(frameName(), "Dive_0") << "a one-shot past its end holds its last frame";
    anim->play("DiveWest", 0, 0);
    anim->setFloat("Speed", 0);
    frames(5, 0.1);
    EXPECT_EQ(anim->normalizedTime(), 0.0f);
    anim->setFloat("Speed", 2);
    anim->speed = 0.5f;
    frame(0.25);
    // 0.25 s times the parameter's 2 times the animator's 0.5 is 0.25 s of a one-second state: the
    // two speeds multiply.
    EXPECT_NEAR(anim->normalizedTime(), 0.25f, 1e-5f);
    anim->play("NoSuchState");
    EXPECT_TRUE(logged("no state \"NoSuchState\" in Pirate"));
    EXPECT_EQ(anim->currentStateName(), "DiveWest");
}

TEST_F(AnimatorTest, TransitionsFollowParameters) {
    frame(0.1);
    anim->setBool("Dive", true);
    frame(0.1);
    EXPECT_EQ(anim->currentStateName(), "DiveWest");
    anim->setTrigger("Hello");
    frame(0.1);
    EXPECT_EQ(anim->currentStateName(), "Wave") << "from any state";
    EXPECT_FALSE(anim->getBool("Hello")) << "a trigger is used up";
    // Wave is one frame at 2 fps, so 0.5 s long: 0.4 s falls short of exit time 1, and 0.2 s more
    // passes it.
    frame(0.4);
    EXPECT_EQ(anim->currentStateName(), "Wave") << "exit time not reached";
    frame(0.2);
    // Dive is still true here, so this must be checked before another frame can start the dive
    // again.
    EXPECT_EQ(anim->currentStateName(), "IdleWest") << "after one pass";
    anim->setInteger("Direction", 3);
    EXPECT_EQ(anim->getInteger("Direction"), 3) << "parameters not in the data can still be used";
}

TEST_F(AnimatorTest, FrozenAtTimeScaleZeroUnlessOnUnscaledTime) {
    anim->play("StaggerWest");
    Time::setTimeScale(0);
    // 0.5 s would outlast the 0.3 s stagger if time were running.
    frames(5, 0.1);
    EXPECT_EQ(anim->currentStateName(), "StaggerWest");
    anim->unscaledTime = true;
    frames(4, 0.1);
    EXPECT_EQ(anim->currentStateName(), "IdleWest");
}

TEST_F(AnimatorTest, ParticlesBurstLiveAndGoWithTheirObject) {
    makeCamera(5);
    anim->gameObject()->setActive(false);  // only the particles draw
    GameObject* o = engine->world().create("Splash");
    auto* e = o->addComponent<ParticleEmitter>();
    e->burstCount = 12;
    e->lifetimeMin = 0.3f;
    e->lifetimeMax = 0.5f;
    e->duration = 0.2f;
    e->rate = 50;
    e->play();
    EXPECT_EQ(e->particleCount(), 12);
    frame(0.1);
    EXPECT_EQ(e->particleCount(), 17) << "five more emitted in 0.1 s at 50 per second";
    EXPECT_GT(media().lastFrame().commands.size(), 0u);
    // Emission stops after 0.2 s and a particle lives at most 0.5 s, so one second outlasts them
    // all.
    frames(10, 0.1);
    EXPECT_FALSE(e->isPlaying());
    EXPECT_EQ(e->particleCount(), 0);
    e->play();
    engine->world().destroy(o);  // at the end of this frame, after drawing
    frame(0.1);
    // The destroyed object may still draw in the frame before; this one must be empty.
    frame(0.1);
    EXPECT_EQ(media().lastFrame().commands.size(), 0u);
}

}  // namespace
}  // namespace th
