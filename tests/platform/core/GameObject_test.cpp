// Scene objects: activation, enabling, hierarchy and layers.
#include <gtest/gtest.h>

#include "CoreTestComponents.h"
#include "CoreTestSupport.h"
#include "platform/core/World.h"

namespace th::test {
namespace {

class GameObjectTest : public JournalTest {};

TEST_F(GameObjectTest, DeactivationStopsHooksAndReactivationResumesThem) {
    HookRecorder* a = makeRecorder("A");
    frame();
    // Drops the hooks of waking and the first frame, so the lists below hold only what follows.
    journal().clear();
    a->gameObject()->setActive(false);
    frame();
    // The frame after deactivation adds nothing: no update, fixed or late hook.
    EXPECT_EQ(journal(), (Strings{"A:disable"}));
    journal().clear();
    a->gameObject()->setActive(true);
    a->setEnabled(false);
    frame();
    // Both hooks are logged although they cancel out before the frame runs, and the disabled
    // component gets no update.
    EXPECT_EQ(journal(), (Strings{"A:enable", "A:disable"}));
}

TEST_F(GameObjectTest, BrokenHierarchyAndLayerContractsStopTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GameObject* parent = world().create("Parent");
    GameObject* child = world().create("Child", parent);
    EXPECT_DEATH(parent->transform().setParent(&child->transform(), false),
                 "cannot become a child of its own descendant");
    // 32 and -1 lie just outside the two ends of the range.
    EXPECT_DEATH(child->setLayer(32), "layers are 0 to 31");
    EXPECT_DEATH(child->setLayer(-1), "layers are 0 to 31");
}

}  // namespace
}  // namespace th::test
