// The prop timer: its schedule (one prop per frame, each delay counted from
// the frame the previous prop fired), lists of different lengths, and the
// cancel prop on every press.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "UiTestSupport.h"
#include "platform/core/Clock.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "ui/PropTimer.h"

namespace th::test {
namespace {

/// A prop that notes the level time of every Trigger.
class RecordingProp : public PropTrigger {
public:
    std::vector<float> fired;
    void Trigger(GameObject* triggeredBy) override {
        PropTrigger::Trigger(triggeredBy);
        fired.push_back(Time::levelTime());
    }
};

class PropTimerTest : public GameUiTest {
protected:
    // A binary fraction, so that level times add up exactly.
    static constexpr double kDt = 0.25;

    RecordingProp* prop(const char* name) { return world().create(name)->addComponent<RecordingProp>(); }

    PropTimer* timer(const std::vector<RecordingProp*>& props, std::vector<float> delays,
                     RecordingProp* cancel = nullptr) {
        auto* t = world().create("Timer")->addComponent<PropTimer>();
        for (RecordingProp* p : props) t->triggers.emplace_back(p);
        t->delays = std::move(delays);
        t->triggerOnCancel = cancel;
        return t;
    }

    static InputFrame keyPress() {
        InputFrame in;
        in.pressKey(Key::Space);
        return in;
    }
};

TEST_F(PropTimerTest, EachDelayCountsFromTheFrameThePreviousPropFired) {
    RecordingProp* a = prop("A");
    RecordingProp* b = prop("B");
    RecordingProp* c = prop("C");
    PropTimer* t = timer({a, b, c}, {1, 2, 0.5f});
    // The timer starts on the first frame, at level time 0.25. Delays are
    // strict: A is due after 1.25 and fires at 1.5, a frame late; B counts
    // from that frame (due after 3.5: 3.75) and C from B's (due after 4.25).
    for (int i = 0; i < 40; ++i) frame(kDt);
    EXPECT_EQ(a->fired, std::vector<float>{1.5f});
    EXPECT_EQ(b->fired, std::vector<float>{3.75f});
    EXPECT_EQ(c->fired, std::vector<float>{4.5f});
    EXPECT_EQ(t->atTrigger, 3);
    EXPECT_EQ(t->lastPlayedTrigger, 2);
}

TEST_F(PropTimerTest, AtMostOnePropFiresPerFrame) {
    RecordingProp* a = prop("A");
    RecordingProp* b = prop("B");
    RecordingProp* c = prop("C");
    timer({a, b, c}, {0, 0, 0});
    for (int i = 0; i < 5; ++i) frame(kDt);
    EXPECT_EQ(a->fired, std::vector<float>{0.5f});
    EXPECT_EQ(b->fired, std::vector<float>{0.75f});
    EXPECT_EQ(c->fired, std::vector<float>{1.0f});
}

TEST_F(PropTimerTest, APropThatIsGoneIsPassedOverWithoutChangingTheTiming) {
    RecordingProp* a = prop("A");
    RecordingProp* b = prop("B");
    RecordingProp* c = prop("C");
    PropTimer* t = timer({a, b, c}, {1, 2, 0.5f});
    world().destroyImmediate(b->gameObject());
    for (int i = 0; i < 40; ++i) frame(kDt);
    EXPECT_EQ(a->fired, std::vector<float>{1.5f});
    EXPECT_EQ(c->fired, std::vector<float>{4.5f});
    EXPECT_EQ(t->lastPlayedTrigger, 2);
}

TEST_F(PropTimerTest, ListsOfDifferentLengthsNeverRunButTheCancelStillWorks) {
    RecordingProp* a = prop("A");
    RecordingProp* b = prop("B");
    RecordingProp* c = prop("C");
    RecordingProp* cancel = prop("Cancel");
    PropTimer* t = timer({a, b, c}, {1, 2}, cancel);
    for (int i = 0; i < 40; ++i) frame(kDt);
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "Incorrect amount of delays and triggers."), 1);
    EXPECT_FALSE(t->ready);
    EXPECT_TRUE(a->fired.empty() && b->fired.empty() && c->fired.empty());
    EXPECT_EQ(t->lastPlayedTrigger, -1);

    frame(kDt, keyPress());
    EXPECT_EQ(cancel->fired.size(), 1u);
    EXPECT_TRUE(a->fired.empty());
}

TEST_F(PropTimerTest, EveryPressFiresTheCancelProp) {
    RecordingProp* cancel = prop("Cancel");
    timer({}, {}, cancel);
    frame(kDt);

    InputFrame mouse;
    mouse.mouseHeld[0] = mouse.mousePressed[0] = true;
    InputFrame touch;
    touch.touches.push_back({0, TouchPhase::Began, {100, 100}});
    InputFrame held;  // still down from an earlier frame: not a new press
    held.keysHeld.set(static_cast<std::size_t>(Key::Space));
    held.touches.push_back({0, TouchPhase::Stationary, {100, 100}});

    for (const InputFrame& in : {keyPress(), held, mouse, InputFrame{}, touch, held}) frame(kDt, in);
    EXPECT_EQ(cancel->fired.size(), 3u);
}

TEST_F(PropTimerTest, APressWithoutACancelPropDoesNothing) {
    RecordingProp* a = prop("A");
    PropTimer* t = timer({a}, {1});
    frame(kDt);
    frame(kDt, keyPress());
    EXPECT_TRUE(a->fired.empty());
    EXPECT_EQ(t->atTrigger, 0);
    for (int i = 0; i < 5; ++i) frame(kDt);
    EXPECT_EQ(a->fired.size(), 1u);  // the schedule goes on as before
    EXPECT_TRUE(logs.empty());
}

TEST_F(PropTimerTest, TheScheduleRunsOnLevelTime) {
    RecordingProp* a = prop("A");
    timer({a}, {1});
    frame(kDt);
    Time::setTimeScale(0);
    for (int i = 0; i < 20; ++i) frame(kDt);
    EXPECT_TRUE(a->fired.empty());
    Time::setTimeScale(1);
    for (int i = 0; i < 5; ++i) frame(kDt);
    EXPECT_EQ(a->fired, std::vector<float>{1.5f});
}

}  // namespace
}  // namespace th::test
