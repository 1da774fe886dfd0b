// The animation prop: a trigger switches its animator to the idle state.
#include "ui/PropStaticAnimated.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/anim/AnimationSet.h"
#include "platform/anim/Animator.h"

namespace th::test {
namespace {

class PropStaticAnimatedTest : public GameUiTest {
protected:
    static constexpr double kDt = 1.0 / 64;
};

TEST_F(PropStaticAnimatedTest, TriggerPlaysIdle) {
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

}  // namespace
}  // namespace th::test
