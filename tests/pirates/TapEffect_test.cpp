// Tap mark: removed a quarter second after it was placed.
#include <gtest/gtest.h>

#include "PiratesTestSupport.h"
#include "pirates/TapEffect.h"

namespace pirates_test {
namespace {

using TapEffectTest = PirateTest;

TEST_F(TapEffectTest, TapMarkGoesAfterAQuarterSecond) {
    th::GameObject* o = make("Tap");
    o->addComponent<TapEffect>();
    th::Ref<th::GameObject> alive = o;
    step();
    const float placed = th::Time::levelTime();
    const float goneAt = stepUntil([&] { return !alive; });
    EXPECT_GT(goneAt, placed + 0.25f);
    EXPECT_LE(goneAt, placed + 0.25f + 0.02f + 1e-4f);
}

}  // namespace
}  // namespace pirates_test
