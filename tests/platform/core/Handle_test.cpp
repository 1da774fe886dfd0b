// Weak handles: (index, generation) pairs that stop resolving once their
// object is gone, also when its slot is reused.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/Handle.h"

namespace th::test {
namespace {

struct Thing : Object {
    int value = 0;
};

TEST(Handle, StaleHandlesStayEmptyWhenTheirSlotIsReused) {
    Ref<Thing> none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_FALSE(none.id()) << "the zero id is the null handle";

    auto first = std::make_unique<Thing>();
    Ref<Thing> stale(first.get());
    const ObjectId oldId = stale.id();
    ASSERT_TRUE(stale);
    first.reset();
    EXPECT_FALSE(stale);

    // The freed slot is handed out again with a new generation.
    auto second = std::make_unique<Thing>();
    Ref<Thing> fresh(second.get());
    EXPECT_EQ(fresh.id().index, oldId.index);
    EXPECT_NE(fresh.id().generation, oldId.generation);
    EXPECT_FALSE(stale) << "a handle to the old occupant never names the new one";
    EXPECT_EQ(Object::resolve(oldId), nullptr);
    EXPECT_EQ(fresh.get(), second.get());

    EXPECT_EQ(Object::resolve(ObjectId{0xFFFFFFu, 1}), nullptr) << "an index past the table";
    Ref<Thing> copy = fresh;
    EXPECT_TRUE(copy == fresh);
    copy.reset();
    EXPECT_FALSE(copy);
    EXPECT_TRUE(fresh);
}

TEST(HandleDeathTest, DereferencingAnEmptyHandleStopsWithAHint) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto thing = std::make_unique<Thing>();
    Ref<Thing> ref(thing.get());
    (*ref).value = 3;
    EXPECT_EQ(thing->value, 3);
    thing.reset();
    EXPECT_DEATH((*ref).value = 4, "empty th::Ref .*test `if \\(ref\\)`");
    Ref<Thing> never;
    EXPECT_DEATH((*never).value = 4, "never set, or its object was destroyed");
}

}  // namespace
}  // namespace th::test
