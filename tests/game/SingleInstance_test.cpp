/*
 * Checks that one component of a type holds the place kept across scene loads. A probe claims that
 * place as it wakes and notes a refusal; the tests then destroy or release probes and compare
 * kept(), which gives only the holder, with find(), which can also return one that was refused.
 */
#include "game/SingleInstance.h"

#include <gtest/gtest.h>

#include "platform/core/Component.h"
#include "platform/core/CoreTestSupport.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace {

class SingleProbe : public th::Component {
public:
    bool duplicate = false;
    void awake() override { duplicate = !game::SingleInstance<SingleProbe>::claim(*this); }
};

}  // namespace

TH_COMPONENT(SingleProbe) {}

namespace th::test {
namespace {

using Single = game::SingleInstance<SingleProbe>;

class SingleInstanceTest : public EngineTest {};

TEST_F(SingleInstanceTest, TheFirstToWakeIsKeptAcrossLoadsAndLaterCopiesAreRefused) {
    EXPECT_EQ(Single::find(), nullptr);
    SingleProbe* first = world().create("First")->addComponent<SingleProbe>();
    SingleProbe* second = world().create("Second")->addComponent<SingleProbe>();
    EXPECT_FALSE(first->duplicate);
    EXPECT_TRUE(second->duplicate);
    EXPECT_EQ(Single::kept(), first);
    EXPECT_TRUE(Single::is(*first));
    EXPECT_FALSE(Single::is(*second));
    EXPECT_TRUE(Single::claim(*first)) << "claiming again keeps it";
    EXPECT_EQ(first->gameObject()->scene(), World::kDontDestroyScene);
}

TEST_F(SingleInstanceTest, FindTakesTheFirstInTheScenesOnceTheKeptOneIsGone) {
    SingleProbe* first = world().create("First")->addComponent<SingleProbe>();
    SingleProbe* second = world().create("Second")->addComponent<SingleProbe>();
    world().destroyImmediate(first->gameObject());
    // The second probe was refused when it woke, and it does not move up by itself when the holder
    // is destroyed.
    EXPECT_EQ(Single::kept(), nullptr);
    EXPECT_EQ(Single::find(), second);
    Single::release(*second);
    EXPECT_EQ(Single::kept(), nullptr);
    // Asking for KeptAcrossLoads also moves the probe that was found into the scene that outlives
    // loads, which the plain find() is not asked to do.
    EXPECT_EQ(Single::find(Single::Found::KeptAcrossLoads), second);
    EXPECT_EQ(second->gameObject()->scene(), World::kDontDestroyScene);
}

TEST(SingleInstanceWithoutEngine, FindsNothing) {
    // With no engine there is no world to search, so both must give null without reaching for one.
    EXPECT_EQ(Single::kept(), nullptr);
    EXPECT_EQ(Single::find(), nullptr);
}

}  // namespace
}  // namespace th::test
