// Routines: resumed once per frame at their waits, stopped with their
// component.
#include "platform/core/Routine.h"

#include <gtest/gtest.h>

#include "CoreTestComponents.h"
#include "CoreTestSupport.h"
#include "platform/core/World.h"

namespace th::test {
namespace {

class RoutineTest : public JournalTest {};

TEST_F(RoutineTest, ResumesOncePerFrameAndStopsWithItsComponent) {
    auto* o = world().create("R");
    auto* l = o->addComponent<Linker>();
    int steps = 0;
    auto body = [](int& counter) -> Routine {
        ++counter;
        co_await nextFrame();
        ++counter;
        co_await waitSeconds(0.1f);
        ++counter;
        co_await nextFrame();
        ++counter;
    };
    RoutineHandle h = l->startRoutine(body(steps));
    EXPECT_EQ(steps, 1) << "a routine runs at once up to its first wait";
    frame(0.02);
    EXPECT_EQ(steps, 2);
    frames(5, 0.02);  // level time 0.12: exactly 0.1 after 0.02, not more
    EXPECT_EQ(steps, 2);
    frame(0.02);
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(h.running());
    world().destroyImmediate(o);
    frame();
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(h.running());
}

}  // namespace
}  // namespace th::test
