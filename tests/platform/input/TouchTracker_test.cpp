#include <gtest/gtest.h>

#include <functional>

#include "platform/input/TouchTracker.h"

namespace th {
namespace {

// One frame's raw events and the touches expected from them.
struct Step {
    std::function<void(TouchTracker&)> events;
    std::vector<Touch> expected;
};

TEST(TouchTracker, PhasesAcrossFrames) {
    const Vec2 a{10, 20}, b{15, 25}, c{300, 40};
    const std::vector<Step> steps = {
        {[&](TouchTracker& t) { t.down(1001, a); }, {{0, TouchPhase::Began, a}}},
        {[](TouchTracker&) {}, {{0, TouchPhase::Stationary, a}}},
        {[&](TouchTracker& t) {
             t.move(1001, b);
             t.down(77, c);
         },
         {{0, TouchPhase::Moved, b}, {1, TouchPhase::Began, c}}},
        {[&](TouchTracker& t) { t.move(1001, b); }, {{0, TouchPhase::Stationary, b}, {1, TouchPhase::Stationary, c}}},
        {[&](TouchTracker& t) { t.up(1001, b); }, {{0, TouchPhase::Ended, b}, {1, TouchPhase::Stationary, c}}},
        // The freed id 0 goes to the next finger; a tap within one frame still begins, then ends.
        {[&](TouchTracker& t) {
             t.down(5, a);
             t.up(5, a);
         },
         {{1, TouchPhase::Stationary, c}, {0, TouchPhase::Began, a}}},
        {[&](TouchTracker& t) { t.cancelAll(); }, {{1, TouchPhase::Canceled, c}, {0, TouchPhase::Ended, a}}},
        {[](TouchTracker&) {}, {}},
        {[&](TouchTracker& t) {
             t.move(404, a);
             t.up(405, a);
         },
         {}},  // unknown fingers are ignored
    };
    TouchTracker tracker;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        steps[i].events(tracker);
        std::vector<Touch> got;
        tracker.emit(got);
        EXPECT_EQ(got, steps[i].expected);
    }
    EXPECT_EQ(tracker.activeCount(), 0u);
}

}  // namespace
}  // namespace th
