/*
 * Checks that state fetched by its type belongs to the engine now alive: repeated fetches give the
 * same object, and the next engine starts from the type's defaults.
 */
#include "game/RunState.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/Engine.h"

namespace {

struct Counter {
    // The default is not 0, so a properly built object can be told from zeroed memory.
    int value = -1;
    std::string note;
};

TEST(RunState, EachEngineStartsFreshAndKeepsOneValuePerType) {
    EXPECT_FALSE(game::running());
    {
        // The inner scope ends this engine before the next one is made.
        th::Engine engine;
        EXPECT_TRUE(game::running());
        Counter& c = game::runState<Counter>();
        EXPECT_EQ(c.value, -1);
        c.value = 7;
        c.note = "first run";
        EXPECT_EQ(&game::runState<Counter>(), &c);
        EXPECT_EQ(game::runState<Counter>().value, 7);
    }
    EXPECT_FALSE(game::running());
    th::Engine next;
    EXPECT_EQ(game::runState<Counter>().value, -1) << "nothing of the last run is left";
    EXPECT_EQ(game::runState<Counter>().note, "");
}

}  // namespace
